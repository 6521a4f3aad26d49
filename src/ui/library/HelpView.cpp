#include "ui/library/HelpView.h"

#include "expansion/AccessibilityService.h"
#include "storage/SettingsStore.h"
#include "ui/library/DialogParts.h"
#include "ui/library/Theme.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

const QUrl HelpView::supportUrl(QStringLiteral("https://corvenhale.com/verbatix/support"));
const QString HelpView::supportEmail = QStringLiteral("support@corvenhale.com");

namespace {

QLabel *wrapped(const QString &text, const QFont &font, QPalette::ColorRole role = QPalette::WindowText)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setForegroundRole(role);
    return label;
}

// One step of the guide: a symbol, then its title, message and extra content.
// `icon` is a step number, or a freedesktop icon name when `isSymbol`.
QWidget *helpSection(
    const QString &icon, const QString &title, QLabel *message, QWidget *extra = nullptr, bool isSymbol = false)
{
    auto *row = new QWidget;
    row->setAccessibleName(title);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *symbol = new QLabel;
    if (isSymbol)
        symbol->setPixmap(Theme::symbol(icon, QStyle::SP_FileDialogContentsView).pixmap(28, 28));
    else
        symbol->setText(icon);
    symbol->setFixedWidth(36);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    symbol->setFont(DialogParts::scaled(row->font(), 1.9, QFont::Bold));
    // The palette's accent for text: its selection colour is a fill.
    symbol->setForegroundRole(QPalette::Link);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(wrapped(title, DialogParts::scaled(row->font(), 1.5, QFont::DemiBold)));
    column->addWidget(message);
    if (extra)
        column->addWidget(extra);
    layout->addLayout(column, 1);
    return row;
}

} // namespace

QString HelpView::shortcutText(const KeyboardShortcut &shortcut, const CharacterForKeyCode &characterForKeyCode)
{
    return shortcut.accessibilityDescription(characterForKeyCode).replace(u' ', QStringLiteral(" + "));
}

HelpView::HelpView(Services services, QWidget *parent)
    : QDialog(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("help"));
    setWindowTitle(QStringLiteral("Verbatix Help"));
    setFixedSize(520, 600);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The title bar names the window; "Done" closes it.

    auto *guide = new QWidget;
    auto *guideLayout = new QVBoxLayout(guide);
    guideLayout->setSpacing(24);
    guideLayout->addWidget(helpSection(QStringLiteral("1"), QStringLiteral("Make a snippet"),
        wrapped(QStringLiteral("Click New Snippet in the toolbar (or press Ctrl+N). Give it a short abbreviation like "
                               "\";addr\", then type the full text you want it to stand for, such as your address."),
            font())));

    m_assistiveTyping = new QStackedWidget;
    m_assistiveTyping->setObjectName(QStringLiteral("assistive-typing"));
    QLabel *on = wrapped(QStringLiteral("✓ Assistive Typing is on."), font());
    on->setObjectName(QStringLiteral("assistive-typing-on"));
    Theme::useTextColor(on, QPalette::WindowText, Theme::Color::appSuccess());
    m_assistiveTyping->addWidget(on);
    auto *off = new QWidget;
    auto *offLayout = new QVBoxLayout(off);
    offLayout->setContentsMargins(0, 0, 0, 0);
    auto *turnOn = new QPushButton(QStringLiteral("Turn On Assistive Typing\u2026"));
    turnOn->setObjectName(QStringLiteral("turn-on-assistive-typing"));
    turnOn->setAutoDefault(false);
    connect(turnOn, &QPushButton::clicked, this, [this] {
        if (m_services.openAccessibilitySettings)
            m_services.openAccessibilitySettings();
    });
    offLayout->addWidget(turnOn, 0, Qt::AlignLeft);
    offLayout->addWidget(wrapped(QStringLiteral("This shows what Verbatix needs and lets you turn the desktop's "
                                                "accessibility on. Verbatix watches typing only to spot abbreviations "
                                                "and never saves it."),
        DialogParts::scaled(font(), 0.95), QPalette::PlaceholderText));
    m_assistiveTyping->addWidget(off);
    guideLayout->addWidget(helpSection(QStringLiteral("2"), QStringLiteral("Turn on automatic typing"),
        wrapped(QStringLiteral("To have your text appear automatically as you type in other apps, Verbatix needs "
                               "your permission. This is called Assistive Typing."),
            font()),
        m_assistiveTyping));

    guideLayout->addWidget(helpSection(QStringLiteral("3"), QStringLiteral("Use a snippet"),
        wrapped(QStringLiteral("In any app, type your abbreviation (for example \";addr\") followed by a space. "
                               "Verbatix replaces it with the full text. If automatic typing is off, you can still "
                               "double-click any snippet in the list to copy it, then paste it where you need it."),
            font())));
    m_findMessage = wrapped(QString(), font());
    m_findMessage->setObjectName(QStringLiteral("find-message"));
    guideLayout->addWidget(helpSection(
        QStringLiteral("edit-find"), QStringLiteral("Find a snippet quickly"), m_findMessage, nullptr, true));
    // What the alert about a set-aside library file points to.
    QLabel *restoreMessage = wrapped(
        QStringLiteral("If Verbatix couldn't read one of its files at start, it set the file aside in its data folder "
                       "as \"<name>-unreadable-<number>.json\" and went on with a new one. To go back to the old "
                       "file, quit Verbatix, rename the new file (for example \"snippets.json\") to keep it aside "
                       "and give the set-aside file its name. The alert's \"Open Data Folder\" button shows the folder."),
        font());
    restoreMessage->setObjectName(QStringLiteral("restore-message"));
    guideLayout->addWidget(helpSection(QStringLiteral("document-revert"), QStringLiteral("Restore a set-aside file"),
        restoreMessage, nullptr, true));

    guideLayout->addWidget(DialogParts::divider());
    auto *support = new QVBoxLayout;
    support->setSpacing(8);
    support->addWidget(wrapped(QStringLiteral("Need more help?"), Theme::Font::appHeadline()));
    const QString page = supportUrl.host() + supportUrl.path();
    auto *visit = new QLabel(
        QStringLiteral("<a href=\"%1\">Visit %2</a>").arg(supportUrl.toString().toHtmlEscaped(), page.toHtmlEscaped()));
    visit->setObjectName(QStringLiteral("support-link"));
    visit->setOpenExternalLinks(true);
    support->addWidget(visit);
    auto *mail = new QLabel(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(supportEmail.toHtmlEscaped()));
    mail->setObjectName(QStringLiteral("support-email"));
    mail->setOpenExternalLinks(true);
    support->addWidget(mail);
    guideLayout->addLayout(support);
    guideLayout->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(guide);
    layout->addWidget(scroll, 1);
    layout->addWidget(DialogParts::divider());
    auto *buttons = new QDialogButtonBox;
    QPushButton *done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *footer = new QWidget;
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->addWidget(buttons);
    layout->addWidget(footer);

    connect(&m_services.settings, &SettingsStore::settingsChanged, this, &HelpView::showShortcut);
    connect(&m_services.accessibility, &AccessibilityService::isAccessibilityEnabledChanged, this,
        &HelpView::showAccessibilityState);
    showShortcut();
    showAccessibilityState();
}

void HelpView::showShortcut()
{
    const QString shortcut
        = shortcutText(m_services.settings.settings().globalSearchShortcut, &KeyboardShortcut::currentLayoutCharacter);
    const QString ways = m_services.desktopHasTray ? QStringLiteral("Open the tray icon, or press %1,").arg(shortcut)
                                                   : QStringLiteral("Press %1").arg(shortcut);
    m_findMessage->setText(ways
        + QStringLiteral(" to search all your snippets from anywhere. You can also choose File › Search Snippets. "
                         "You can change this shortcut in Preferences › General."));
}

void HelpView::showAccessibilityState()
{
    m_assistiveTyping->setCurrentIndex(m_services.accessibility.isAccessibilityEnabled() ? 0 : 1);
}
