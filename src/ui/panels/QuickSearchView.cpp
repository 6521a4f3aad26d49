#include "ui/panels/QuickSearchView.h"

#include "base/CountedNoun.h"
#include "ui/library/Theme.h"
#include "ui/panels/HintItem.h"
#include "ui/panels/PanelStyle.h"
#include "ui/panels/QuickSearchResults.h"
#include "ui/panels/QuickSearchSnippetRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *symbolButton(const QString &objectName, const QString &accessibleName, const QIcon &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setIcon(icon);
    button->setAutoRaise(true);
    // The keyboard stays in the field; Escape closes.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

QuickSearchView::QuickSearchView(QuickSearchViewModel &viewModel,
    QuickSearchViewModel::PrepareInsertion prepareInsertion, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_prepareInsertion(std::move(prepareInsertion))
    , m_dismiss(std::move(dismiss))
    , m_results(new QuickSearchResults(viewModel, this))
{
    setObjectName(QStringLiteral("quick-search"));
    setFixedSize(panelWidth, panelHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(PanelStyle::divider(this));

    m_body = new QStackedWidget(this);
    m_noSnippets = makeEmptyState(
        QStringLiteral("No snippets yet"), PanelStyle::symbol(QStringLiteral("text-x-generic"), QStyle::SP_FileIcon));
    m_noMatches = makeEmptyState(QStringLiteral("No matching snippets"),
        PanelStyle::symbol(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("quick-search-results"));
    m_list->setAccessibleName(QStringLiteral("Snippets"));
    m_list->setModel(m_results);
    m_list->setItemDelegate(new QuickSearchSnippetRow(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { insertRow(index.row()); });
    m_body->addWidget(m_noSnippets);
    m_body->addWidget(m_noMatches);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    layout->addWidget(PanelStyle::divider(this));
    layout->addWidget(makeFooter());

    new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { m_dismiss(); });

    connect(&m_viewModel, &QuickSearchViewModel::searchTextChanged, this, [this] {
        if (m_field->text() != m_viewModel.searchText())
            m_field->setText(m_viewModel.searchText());
        m_clear->setVisible(!m_viewModel.searchText().isEmpty());
    });
    connect(&m_viewModel, &QuickSearchViewModel::filteredSnippetsChanged, this, &QuickSearchView::showBody);
    connect(&m_viewModel, &QuickSearchViewModel::hasSnippetsChanged, this, &QuickSearchView::showBody);
    connect(&m_viewModel, &QuickSearchViewModel::selectedIndexChanged, this, [this] {
        const QModelIndex selected = m_results->index(m_viewModel.selectedIndex());
        if (selected.isValid())
            m_list->scrollTo(selected, QAbstractItemView::PositionAtCenter);
    });
    connect(&m_viewModel, &QuickSearchViewModel::isAccessibilityEnabledChanged, this, &QuickSearchView::showInsertHint);
    showBody();
    showInsertHint();
}

QWidget *QuickSearchView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    auto *magnifier = new QLabel(header);
    const int iconSize = QFontMetrics(font()).height();
    magnifier->setPixmap(PanelStyle::symbol(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView)
                             .pixmap(iconSize, iconSize, QIcon::Disabled));
    layout->addWidget(magnifier);

    m_field = new QLineEdit(header);
    m_field->setObjectName(QStringLiteral("quick-search-field"));
    m_field->setAccessibleName(QStringLiteral("Search snippets"));
    m_field->setPlaceholderText(QStringLiteral("Search snippets..."));
    m_field->setFrame(false);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, &m_viewModel, &QuickSearchViewModel::updateSearchText);
    connect(m_field, &QLineEdit::returnPressed, this, &QuickSearchView::insertSelected);
    layout->addWidget(m_field, 1);

    m_clear = symbolButton(QStringLiteral("quick-search-clear"), QStringLiteral("Clear search"),
        PanelStyle::symbol(QStringLiteral("edit-clear"), QStyle::SP_LineEditClearButton), header);
    m_clear->setVisible(false);
    connect(m_clear, &QToolButton::clicked, this, [this] { m_viewModel.updateSearchText(QString()); });
    // The only control beside the field: the title bar closes the panel,
    // and so does Escape.
    layout->addWidget(m_clear);
    return header;
}

QWidget *QuickSearchView::makeEmptyState(const QString &title, const QIcon &symbol)
{
    auto *state = new QWidget(m_body);
    state->setAccessibleName(title);
    auto *layout = new QVBoxLayout(state);
    layout->setSpacing(12);
    layout->addStretch();
    auto *icon = new QLabel(state);
    icon->setPixmap(symbol.pixmap(32, 32, QIcon::Disabled));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *label = new QLabel(title, state);
    label->setObjectName(QStringLiteral("quick-search-empty-title"));
    label->setFont(Theme::Font::appHeadline());
    label->setAlignment(Qt::AlignCenter);
    Theme::useSecondaryText(label);
    layout->addWidget(label);
    layout->addStretch();
    return state;
}

QWidget *QuickSearchView::makeFooter()
{
    auto *footer = new QWidget(this);
    footer->setAutoFillBackground(true);
    footer->setBackgroundRole(QPalette::AlternateBase);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(16);
    layout->addWidget(new HintItem(QStringLiteral("↑↓"), QStringLiteral("Navigate"), footer));
    m_insertHint = new HintItem(QStringLiteral("Enter"), QString(), footer);
    m_insertHint->setObjectName(QStringLiteral("quick-search-insert-hint"));
    layout->addWidget(m_insertHint);
    layout->addWidget(new HintItem(QStringLiteral("Esc"), QStringLiteral("Cancel"), footer));
    layout->addStretch();
    m_count = new QLabel(footer);
    m_count->setObjectName(QStringLiteral("quick-search-count"));
    m_count->setFont(PanelStyle::caption());
    PanelStyle::useFooterText(m_count);
    layout->addWidget(m_count);
    return footer;
}

void QuickSearchView::showBody()
{
    if (!m_viewModel.hasSnippets())
        m_body->setCurrentWidget(m_noSnippets);
    else if (m_viewModel.filteredSnippets().isEmpty())
        m_body->setCurrentWidget(m_noMatches);
    else
        m_body->setCurrentWidget(m_list);
    showCount();
}

void QuickSearchView::showCount()
{
    const int count = int(m_viewModel.filteredSnippets().size());
    m_count->setVisible(count > 0);
    m_count->setText(countedNoun(count, u"snippet", u"snippets"));
}

void QuickSearchView::showInsertHint()
{
    m_insertHint->setAction(m_viewModel.isAccessibilityEnabled() ? QStringLiteral("Insert") : QStringLiteral("Copy"));
}

void QuickSearchView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showInsertHint();
    m_field->setFocus(Qt::OtherFocusReason);
}

bool QuickSearchView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || (watched != m_field && watched != m_list))
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Up:
        m_viewModel.moveSelectionUp();
        return true;
    case Qt::Key_Down:
        m_viewModel.moveSelectionDown();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (watched != m_list)
            return false;
        insertSelected();
        return true;
    default:
        return false;
    }
}

// Both run on by themselves; whether a snippet went out shows nowhere.
void QuickSearchView::insertSelected()
{
    QuickSearchViewModel::PrepareInsertion prepare = m_prepareInsertion;
    m_viewModel.activateSelected(std::move(prepare));
}

void QuickSearchView::insertRow(int row)
{
    QuickSearchViewModel::PrepareInsertion prepare = m_prepareInsertion;
    m_viewModel.activateShown(row, std::move(prepare));
}
