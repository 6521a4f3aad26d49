#include "ui/panels/MenuBarView.h"

#include "ui/library/Theme.h"
#include "ui/panels/MenuBarListModel.h"
#include "ui/panels/MenuButton.h"
#include "ui/panels/PanelStyle.h"
#include "ui/panels/SnippetMenuRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using MenuBarCommands::Action;

// The style's own symbols where the desktop has no icon theme.
QStyle::StandardPixmap fallbackSymbol(const MenuBarCommands::Command &command)
{
    switch (command.action) {
    case Action::ToggleExpansion:
        // The symbol of what the command does: play resumes.
        return command.iconName == u"media-playback-start" ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause;
    case Action::RequestAccessibilityAccess:
        return QStyle::SP_MessageBoxQuestion;
    case Action::OpenAccessibilitySettings:
    case Action::OpenPreferences:
        return QStyle::SP_FileDialogDetailedView;
    case Action::NewSnippet:
        return QStyle::SP_FileIcon;
    case Action::OpenQuickCreate:
        return QStyle::SP_FileDialogNewFolder;
    case Action::OpenQuickSearch:
        return QStyle::SP_FileDialogContentsView;
    case Action::OpenClipboardHistory:
        return QStyle::SP_DialogSaveButton;
    case Action::OpenMainWindow:
        return QStyle::SP_DesktopIcon;
    case Action::QuitApplication:
        return QStyle::SP_DialogCloseButton;
    }
    return QStyle::SP_FileIcon;
}

// The status dot: green while running, red while paused.
class StatusDot final : public QWidget
{
public:
    explicit StatusDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(8, 8);
    }

    void setRunning(bool running)
    {
        m_isRunning = running;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush((m_isRunning ? Theme::Color::appSuccess() : Theme::Color::appError()).resolved(palette()));
        painter.drawEllipse(rect());
    }

private:
    bool m_isRunning = false;
};

QWidget *paddedDivider(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(PanelStyle::divider(box));
    return box;
}

} // namespace

MenuBarView::MenuBarView(MenuBarListModel &model, bool reduceTransparency, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_rows(new SnippetMenuRow(this))
    , m_reduceTransparency(reduceTransparency)
{
    setObjectName(QStringLiteral("menu-bar-view"));
    setFixedWidth(panelWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(makeHeader());
    layout->addWidget(PanelStyle::divider(this));
    m_commands = new QWidget(this);
    auto *commands = new QVBoxLayout(m_commands);
    commands->setContentsMargins(0, 0, 0, 0);
    commands->setSpacing(0);
    layout->addWidget(m_commands);
    layout->addWidget(PanelStyle::divider(this));

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("menu-bar-snippets"));
    m_list->setAccessibleName(QStringLiteral("Snippets"));
    m_list->setModel(&m_model);
    m_list->setItemDelegate(m_rows);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setFixedWidth(panelWidth);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { chooseRow(index.row()); });
    connect(&m_model, &MenuBarListModel::rowsRebuilt, this, &MenuBarView::measureList);
    layout->addWidget(m_list);
    layout->addWidget(PanelStyle::divider(this));

    auto *application = new QVBoxLayout;
    application->setSpacing(0);
    const QList<MenuBarCommands::Command> applicationCommands = MenuBarCommands::applicationCommands();
    for (const MenuBarCommands::Command &command : applicationCommands) {
        if (command.action == Action::QuitApplication)
            application->addWidget(paddedDivider(this));
        addCommand(application, command);
    }
    layout->addLayout(application);

    rebuildCommands(MenuBarCommands::commands(m_status));
    setStatus(m_status);
    measureList();
}

QWidget *MenuBarView::makeHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("menu-bar-status"));
    auto *layout = new QHBoxLayout(m_header);
    layout->setContentsMargins(12, 8, 12, 8);
    auto *dot = new StatusDot(m_header);
    m_dot = dot;
    layout->addWidget(dot);
    m_statusText = new QLabel(m_header);
    m_statusText->setObjectName(QStringLiteral("menu-bar-status-text"));
    m_statusText->setFont(Theme::Font::appHeadline());
    layout->addWidget(m_statusText);
    layout->addStretch();
    m_count = new QLabel(m_header);
    m_count->setObjectName(QStringLiteral("menu-bar-daily-count"));
    m_count->setFont(Theme::Font::appCaption());
    Theme::useSecondaryText(m_count);
    layout->addWidget(m_count);
    return m_header;
}

void MenuBarView::setStatus(const MenuBarCommands::Status &status)
{
    m_status = status;
    static_cast<StatusDot *>(m_dot)->setRunning(status.isRunning);
    m_statusText->setText(status.statusText());
    m_count->setText(status.countText());
    m_count->setVisible(!m_count->text().isEmpty());
    m_header->setAccessibleName(status.accessibleText());
    const QList<MenuBarCommands::Command> commands = MenuBarCommands::commands(status);
    if (commands != m_shownCommands)
        rebuildCommands(commands);
    m_model.setAccessibilityEnabled(status.isAccessibilityEnabled);
    fitWidth();
}

void MenuBarView::fitWidth()
{
    // As wide as the widest command with its shortcut, or the header, needs
    // in the desktop's font: nothing is cut.
    int width = std::max(panelWidth, m_header->sizeHint().width());
    for (const MenuButton *button : findChildren<MenuButton *>())
        width = std::max(width, button->sizeHint().width());
    setFixedWidth(width);
    m_list->setFixedWidth(width);
}

void MenuBarView::setReduceTransparency(bool reduce)
{
    m_reduceTransparency = reduce;
    update();
}

void MenuBarView::rebuildCommands(const QList<MenuBarCommands::Command> &commands)
{
    const auto sameActions = [&] {
        return std::equal(commands.cbegin(), commands.cend(), m_shownCommands.cbegin(), m_shownCommands.cend(),
            [](const auto &shown, const auto &next) { return shown.action == next.action; });
    };
    auto *column = static_cast<QVBoxLayout *>(m_commands->layout());
    if (sameActions()) {
        for (int row = 0; row < commands.size(); ++row)
            static_cast<MenuButton *>(column->itemAt(row)->widget())->setContent(buttonContent(commands[row]));
        m_shownCommands = commands;
        return;
    }
    m_shownCommands = commands;
    while (QLayoutItem *item = column->takeAt(0)) {
        // The row's own click may be what changed the state: it goes once
        // that click is over.
        QWidget *button = item->widget();
        button->hide();
        button->setParent(nullptr);
        button->deleteLater();
        delete item;
    }
    for (const MenuBarCommands::Command &command : commands)
        addCommand(column, command);
}

MenuButton::Content MenuBarView::buttonContent(const MenuBarCommands::Command &command)
{
    return {command.title, {}, PanelStyle::symbol(command.iconName, fallbackSymbol(command)), command.shortcut};
}

void MenuBarView::addCommand(QVBoxLayout *column, const MenuBarCommands::Command &command)
{
    auto *button = new MenuButton(buttonContent(command), column->parentWidget() ? column->parentWidget() : this);
    button->setObjectName(command.objectName);
    const Action action = command.action;
    connect(button, &MenuButton::clicked, this, [this, action] { emit commandChosen(action); });
    column->addWidget(button);
}

void MenuBarView::measureList()
{
    const int rows = m_model.rowCount();
    // "Recent" and its rows, down to the divider that only it has.
    int recent = 0;
    for (int row = 0; row < rows && m_model.snapshot().hasRecentlyUsed; ++row) {
        recent += m_rows->rowHeight(int(m_model.kind(row)));
        if (m_model.kind(row) == MenuBarListModel::Kind::Divider)
            break;
    }
    int measured = 0;
    // Past the largest list height the exact sum no longer matters.
    for (int row = 0; row < rows && measured <= MenuBarListHeight::maximum + recent + 1; ++row)
        measured += m_rows->rowHeight(int(m_model.kind(row)));
    m_contentHeight = MenuBarListHeight::next(m_contentHeight, measured);
    // The panel without its list, whose height is fixed once measured.
    const int rest = sizeHint().height() - m_list->minimumHeight();
    const int room = std::max(MenuBarListHeight::maximum, m_screenHeight - rest);
    m_list->setFixedHeight(std::min(MenuBarListHeight::clamped(m_contentHeight, recent), room));
}

void MenuBarView::setScreenHeight(int height)
{
    m_screenHeight = height;
    measureList();
}

void MenuBarView::chooseRow(int row)
{
    if (const std::optional<Snippet> snippet = m_model.snippetAt(row))
        emit snippetChosen(*snippet);
}

int MenuBarView::snippetRowFrom(int row, int step) const
{
    for (row += step; row >= 0 && row < m_model.rowCount(); row += step) {
        if (m_model.flags(m_model.index(row)).testFlag(Qt::ItemIsSelectable))
            return row;
    }
    return -1;
}

void MenuBarView::focusFirstSnippet()
{
    m_list->setFocus(Qt::OtherFocusReason);
    const int first = snippetRowFrom(-1, 1);
    m_list->setCurrentIndex(first < 0 ? QModelIndex() : m_model.index(first));
    m_list->scrollToTop();
}

bool MenuBarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const int current = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current >= 0)
            chooseRow(current);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int next = snippetRowFrom(current, key->key() == Qt::Key_Down ? 1 : -1);
        if (next >= 0)
            m_list->setCurrentIndex(m_model.index(next));
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void MenuBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Theme::GlassBackground {m_reduceTransparency, cornerRadius}.paint(painter, rect(), palette());
}
