#include "ui/panels/QuickCreateView.h"

#include "storage/SnippetStore.h"
#include "ui/library/Theme.h"
#include "ui/panels/HintItem.h"
#include "ui/panels/PanelStyle.h"
#include "ui/panels/QuickCreateForm.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int cornerRadius = 12;

QFont monospaced()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(QFont().pointSizeF());
    return font;
}

// A caption above its input, as each of the form's columns has.
QWidget *captioned(const QString &caption, QWidget *input, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *label = new QLabel(caption, column);
    label->setFont(PanelStyle::subheadline());
    Theme::useSecondaryText(label);
    label->setBuddy(input);
    layout->addWidget(label);
    layout->addWidget(input);
    input->setAccessibleName(caption);
    return column;
}

} // namespace

QuickCreateView::QuickCreateView(
    QuickCreateForm &form, SnippetStore &store, bool reduceTransparency, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
    , m_store(store)
    , m_reduceTransparency(reduceTransparency)
    , m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("quick-create"));
    setFixedSize(panelWidth, panelHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(PanelStyle::divider(this));
    layout->addWidget(makeFields(), 1);
    layout->addWidget(PanelStyle::divider(this));
    layout->addWidget(makeFooter());

    // The only Escape shortcut: two equal ones would fire neither.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { m_dismiss(); });
    for (const QKeySequence &sequence :
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        new QShortcut(sequence, this, this, &QuickCreateView::saveByKey);
    connect(&m_store, &SnippetStore::groupsChanged, this, &QuickCreateView::fillGroups);
    connect(&m_form, &QuickCreateForm::canSaveChanged, m_save, &QPushButton::setEnabled);
    m_save->setEnabled(m_form.canSave());
}

QWidget *QuickCreateView::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("quick-create-header"));
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 12, 16, 12);
    auto *icon = new QLabel(header);
    const int size = QFontMetrics(Theme::Font::appTitle2()).height();
    icon->setPixmap(PanelStyle::symbol(QStringLiteral("list-add"), QStyle::SP_FileDialogNewFolder).pixmap(size, size));
    layout->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Quick Create"), header);
    title->setFont(Theme::Font::appHeadline());
    layout->addWidget(title);
    layout->addStretch();
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("quick-create-close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(PanelStyle::symbol(QStringLiteral("window-close"), QStyle::SP_TitleBarCloseButton));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, [this] { m_dismiss(); });
    layout->addWidget(close);
    return header;
}

QWidget *QuickCreateView::makeFields()
{
    auto *fields = new QWidget(this);
    auto *layout = new QVBoxLayout(fields);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_label = new QLineEdit(m_form.label(), fields);
    m_label->setObjectName(QStringLiteral("quick-create-label"));
    m_label->setPlaceholderText(QStringLiteral("Snippet name"));
    connect(m_label, &QLineEdit::textEdited, &m_form, &QuickCreateForm::setLabel);
    row->addWidget(captioned(QStringLiteral("Label"), m_label, fields), 1);

    m_abbreviation = new QLineEdit(m_form.abbreviation(), fields);
    m_abbreviation->setObjectName(QStringLiteral("quick-create-abbreviation"));
    m_abbreviation->setPlaceholderText(QStringLiteral("e.g. ;sig"));
    m_abbreviation->setFont(monospaced());
    connect(m_abbreviation, &QLineEdit::textEdited, &m_form, &QuickCreateForm::setAbbreviation);
    QWidget *abbreviation = captioned(QStringLiteral("Abbreviation"), m_abbreviation, fields);
    abbreviation->setMaximumWidth(160);
    row->addWidget(abbreviation);

    m_group = new QComboBox(fields);
    m_group->setObjectName(QStringLiteral("quick-create-group"));
    fillGroups();
    connect(m_group, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_group->itemData(index);
        m_form.setSelectedGroupId(id.isValid() ? std::optional<QUuid>(id.toUuid()) : std::nullopt);
    });
    QWidget *group = captioned(QStringLiteral("Group"), m_group, fields);
    group->setMaximumWidth(120);
    row->addWidget(group);
    layout->addLayout(row);

    m_content = new QPlainTextEdit(m_form.content(), fields);
    m_content->setObjectName(QStringLiteral("quick-create-content"));
    m_content->setFont(monospaced());
    m_content->setMinimumHeight(100);
    m_content->setTabChangesFocus(true);
    connect(m_content, &QPlainTextEdit::textChanged, this, [this] { m_form.setContent(m_content->toPlainText()); });
    layout->addWidget(captioned(QStringLiteral("Content"), m_content, fields), 1);

    for (QLineEdit *field : {m_label, m_abbreviation})
        connect(field, &QLineEdit::returnPressed, this, &QuickCreateView::saveByKey);
    return fields;
}

QWidget *QuickCreateView::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    layout->addWidget(new HintItem(QStringLiteral("Esc"), QStringLiteral("Cancel"), footer));
    // A link's form saves only by its button: no key hint may promise more.
    if (!m_form.requiresExplicitSave())
        layout->addWidget(new HintItem(QStringLiteral("Ctrl+Enter"), QStringLiteral("Save"), footer));
    layout->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("quick-create-cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { m_dismiss(); });
    layout->addWidget(cancel);
    m_save = new QPushButton(QStringLiteral("Save Snippet"), footer);
    m_save->setObjectName(QStringLiteral("quick-create-save"));
    // Return is handled by the fields themselves, so that the content's
    // Return stays a line break and a link's form never saves by key.
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &QuickCreateView::save);
    layout->addWidget(m_save);
    return footer;
}

void QuickCreateView::fillGroups()
{
    // The form keeps its choice even when the group has gone; saving then
    // files the snippet ungrouped.
    m_group->clear();
    m_group->addItem(QStringLiteral("None"));
    for (const SnippetGroup &group : m_store.groups())
        m_group->addItem(group.name, group.id);
    const std::optional<QUuid> &selected = m_form.selectedGroupId();
    const int index = selected ? m_group->findData(*selected) : 0;
    m_group->setCurrentIndex(std::max(index, 0));
}

void QuickCreateView::saveByKey()
{
    if (!m_form.requiresExplicitSave())
        save();
}

void QuickCreateView::save()
{
    if (m_form.save())
        m_dismiss();
}

void QuickCreateView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_abbreviation->setFocus(Qt::OtherFocusReason);
}

void QuickCreateView::mousePressEvent(QMouseEvent *event)
{
    // Frameless: the panel moves by its background.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

void QuickCreateView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Theme::GlassBackground {m_reduceTransparency, cornerRadius}.paint(painter, rect(), palette());
}
