#include "ui/panels/ClipboardHistoryView.h"

#include "ui/library/Theme.h"
#include "ui/panels/ClipboardHistoryRow.h"
#include "ui/panels/ClipboardHistoryViewModel.h"
#include "ui/panels/HintItem.h"
#include "ui/panels/PanelStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QSize panelSize(400, 450);
constexpr int stateIconSize = 36;

QToolButton *plainButton(const QString &name, const QIcon &icon, const QString &accessibleName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ClipboardHistoryView::ClipboardHistoryView(
    ClipboardHistoryViewModel &model, std::function<QDateTime()> now, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_now(std::move(now))
{
    setObjectName(QStringLiteral("clipboard-history"));
    setFixedSize(panelSize);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(PanelStyle::divider(this));

    m_content = new QStackedWidget(this);
    m_emptyState = makeState(QStringLiteral("empty-history"), QStringLiteral("edit-paste"),
        QStringLiteral("No clipboard history"), QStringLiteral("Items you copy will appear here"),
        QStringLiteral("No clipboard history. Items you copy will appear here."));
    m_noMatchState = makeState(QStringLiteral("no-match"), QStringLiteral("edit-find"),
        QStringLiteral("No matching items"), QString(), QStringLiteral("No matching items"));
    m_list = new QScrollArea(m_content);
    m_list->setObjectName(QStringLiteral("clipboard-list"));
    m_list->setAccessibleName(QStringLiteral("Clipboard history"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->viewport()->setAutoFillBackground(false);
    auto *rows = new QWidget(m_list);
    rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 4, 0, 4);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch();
    m_list->setWidget(rows);
    m_list->installEventFilter(this);
    m_content->addWidget(m_emptyState);
    m_content->addWidget(m_list);
    m_content->addWidget(m_noMatchState);
    layout->addWidget(m_content, 1);

    layout->addWidget(PanelStyle::divider(this));
    layout->addWidget(makeFooter());

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &ClipboardHistoryView::closeRequested);

    connect(&m_model, &ClipboardHistoryViewModel::filteredItemsChanged, this, &ClipboardHistoryView::rebuildRows);
    connect(&m_model, &ClipboardHistoryViewModel::selectedIndexChanged, this, &ClipboardHistoryView::showSelection);
    connect(&m_model, &ClipboardHistoryViewModel::searchTextChanged, this, [this] {
        if (m_search->text() != m_model.searchText())
            m_search->setText(m_model.searchText());
        m_clearSearch->setVisible(!m_model.searchText().isEmpty());
    });
    rebuildRows();
}

QWidget *ClipboardHistoryView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);

    auto *symbol = new QLabel(header);
    const int symbolSize = QFontMetrics(Theme::Font::appBody()).height();
    symbol->setPixmap(
        PanelStyle::symbol(QStringLiteral("edit-paste"), QStyle::SP_FileIcon).pixmap(symbolSize, symbolSize));
    row->addWidget(symbol);

    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("clipboard-search"));
    m_search->setPlaceholderText(QStringLiteral("Search clipboard history..."));
    m_search->setAccessibleName(QStringLiteral("Search clipboard history"));
    m_search->setFrame(false);
    m_search->setFont(Theme::Font::appBody());
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textEdited, &m_model, &ClipboardHistoryViewModel::setSearchText);
    connect(m_search, &QLineEdit::returnPressed, &m_model, &ClipboardHistoryViewModel::pasteSelectedItem);
    row->addWidget(m_search, 1);

    m_clearSearch = plainButton(QStringLiteral("clear-search"),
        PanelStyle::symbol(QStringLiteral("edit-clear"), QStyle::SP_LineEditClearButton),
        QStringLiteral("Clear search"), header);
    m_clearSearch->setVisible(false);
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { m_model.setSearchText(QString()); });
    row->addWidget(m_clearSearch);

    QToolButton *close = plainButton(QStringLiteral("close"),
        PanelStyle::symbol(QStringLiteral("window-close"), QStyle::SP_TitleBarCloseButton), QStringLiteral("Close"),
        header);
    connect(close, &QToolButton::clicked, this, &ClipboardHistoryView::closeRequested);
    row->addWidget(close);
    return header;
}

QWidget *ClipboardHistoryView::makeFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("clipboard-footer"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    row->addWidget(new HintItem(QStringLiteral("\u2191\u2193"), QStringLiteral("Navigate"), footer));
    row->addWidget(new HintItem(QStringLiteral("Enter"), QStringLiteral("Paste"), footer));
    row->addWidget(new HintItem(QStringLiteral("Delete"), QStringLiteral("Delete"), footer));
    row->addStretch();

    m_clearAll = new QPushButton(QStringLiteral("Clear All"), footer);
    m_clearAll->setObjectName(QStringLiteral("clear-all"));
    m_clearAll->setFlat(true);
    m_clearAll->setFont(Theme::Font::appCaption());
    m_clearAll->setFocusPolicy(Qt::NoFocus);
    m_clearAll->setAccessibleName(QStringLiteral("Clear all clipboard history"));
    m_clearAll->setAccessibleDescription(QStringLiteral("Removes all items from clipboard history"));
    PanelStyle::useFooterText(m_clearAll);
    connect(m_clearAll, &QPushButton::clicked, this, &ClipboardHistoryView::confirmClear);
    row->addWidget(m_clearAll);

    m_count = new QLabel(footer);
    m_count->setObjectName(QStringLiteral("item-count"));
    m_count->setFont(Theme::Font::appCaption());
    PanelStyle::useFooterText(m_count);
    row->addWidget(m_count);
    return footer;
}

QWidget *ClipboardHistoryView::makeState(const QString &name, const QString &iconName, const QString &title,
    const QString &caption, const QString &accessibleLabel)
{
    auto *state = new QWidget(m_content);
    state->setObjectName(name);
    state->setAccessibleName(accessibleLabel);
    auto *column = new QVBoxLayout(state);
    column->setSpacing(12);
    column->addStretch();
    auto *icon = new QLabel(state);
    icon->setPixmap(PanelStyle::symbol(iconName, QStyle::SP_FileIcon).pixmap(stateIconSize, stateIconSize));
    icon->setAlignment(Qt::AlignCenter);
    icon->setEnabled(false);
    column->addWidget(icon);
    auto *headline = new QLabel(title, state);
    headline->setFont(Theme::Font::appHeadline());
    headline->setAlignment(Qt::AlignCenter);
    Theme::useSecondaryText(headline);
    column->addWidget(headline);
    if (!caption.isEmpty()) {
        auto *detail = new QLabel(caption, state);
        detail->setFont(Theme::Font::appCaption());
        detail->setAlignment(Qt::AlignCenter);
        Theme::useSecondaryText(detail);
        column->addWidget(detail);
    }
    column->addStretch();
    return state;
}

void ClipboardHistoryView::focusSearch()
{
    m_search->setFocus(Qt::OtherFocusReason);
}

void ClipboardHistoryView::rebuildRows()
{
    for (ClipboardHistoryRow *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    const QList<ClipboardHistoryItem> &items = m_model.filteredItems();
    for (int position = 0; position < items.size(); ++position) {
        auto *row = new ClipboardHistoryRow(items[position], position == m_model.selectedIndex(), m_now);
        const ClipboardHistoryItem item = items[position];
        connect(
            row, &ClipboardHistoryRow::clicked, this, [this, item, position] { m_model.pasteItem(item, position); });
        connect(row, &ClipboardHistoryRow::pasteRequested, this, [this, item] { m_model.pasteRowItem(item); });
        connect(row, &ClipboardHistoryRow::deleteRequested, this, [this, item] { m_model.deleteItem(item); });
        m_rowsLayout->insertWidget(position, row);
        m_rows.append(row);
    }
    updateContent();
    showSelection(m_model.selectedIndex());
}

void ClipboardHistoryView::showSelection(int index)
{
    for (int position = 0; position < m_rows.size(); ++position)
        m_rows[position]->setSelected(position == index);
    if (index < 0 || index >= m_rows.size())
        return;
    // The selected row's centre to the middle of the visible area.
    ClipboardHistoryRow *row = m_rows[index];
    m_list->widget()->layout()->activate();
    const int centre = row->y() + row->height() / 2;
    m_list->verticalScrollBar()->setValue(centre - m_list->viewport()->height() / 2);
}

void ClipboardHistoryView::updateContent()
{
    switch (m_model.contentState()) {
    case ClipboardHistoryViewModel::ContentState::emptyHistory:
        m_content->setCurrentWidget(m_emptyState);
        break;
    case ClipboardHistoryViewModel::ContentState::list:
        m_content->setCurrentWidget(m_list);
        break;
    case ClipboardHistoryViewModel::ContentState::noMatch:
        m_content->setCurrentWidget(m_noMatchState);
        break;
    }
    m_clearAll->setVisible(!m_model.historyIsEmpty());
    m_count->setText(m_model.countText());
    fitWidthToFooter();
}

void ClipboardHistoryView::fitWidthToFooter()
{
    // Wider than the usual panel only when the desktop's font needs it for
    // the footer's hints, button and count: none of them is cut.
    QWidget *footer = m_count->parentWidget();
    footer->layout()->activate();
    setFixedWidth(std::max(panelSize.width(), footer->minimumSizeHint().width()));
}

void ClipboardHistoryView::confirmClear()
{
    QMessageBox confirmation(QMessageBox::Question, QStringLiteral("Clear Clipboard History"),
        m_model.clearConfirmationMessage(), QMessageBox::NoButton, this);
    confirmation.setObjectName(QStringLiteral("clear-confirmation"));
    QPushButton *clear = confirmation.addButton(QStringLiteral("Clear All"), QMessageBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("confirm-clear"));
    confirmation.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    confirmation.exec();
    if (confirmation.clickedButton() == clear)
        m_model.clearAll();
}

bool ClipboardHistoryView::handleListKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
        m_model.moveSelectionUp();
        return true;
    case Qt::Key_Down:
        m_model.moveSelectionDown();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_model.pasteSelectedItem();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        m_model.deleteSelectedItem();
        return true;
    default:
        return false;
    }
}

bool ClipboardHistoryView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_list)
        return handleListKey(key->key());
    // In the search field the arrows move the selection, and Delete, which
    // the footer names, deletes the selected item where it would edit
    // nothing (after the last character, nothing selected); everything else,
    // Backspace included, edits the text.
    if (watched == m_search && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || deletesItemInSearch(*key)))
        return handleListKey(key->key());
    return QWidget::eventFilter(watched, event);
}

bool ClipboardHistoryView::deletesItemInSearch(const QKeyEvent &key) const
{
    return key.key() == Qt::Key_Delete && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && !m_search->hasSelectedText() && m_search->cursorPosition() == m_search->text().size();
}

void ClipboardHistoryView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Theme::GlassBackground background {.reduceTransparency = false, .cornerRadius = 12};
    background.paint(painter, QRectF(rect()), palette());
}
