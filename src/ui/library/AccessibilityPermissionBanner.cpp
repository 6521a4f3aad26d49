#include "ui/library/AccessibilityPermissionBanner.h"

#include "expansion/AccessibilityService.h"
#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int cornerRadius = 12;
constexpr int outerSide = 12;
constexpr int outerTop = 8;

// The grant lets the program see keys as they are typed, so the promise is
// about typing, not about reading other applications.
QString privacyNote()
{
    return AccessibilityPermissionBanner::tr("Verbatix watches typing only to spot abbreviations and never saves it.");
}

QFont callout()
{
    QFont font = Theme::Font::appBody();
    font.setPointSizeF(font.pointSizeF() * 12 / 13);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

AccessibilityPermissionBanner::AccessibilityPermissionBanner(
    AccessibilityService &service, Actions actions, bool reduceTransparency, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_actions(std::move(actions))
    , m_reduceTransparency(reduceTransparency)
{
    setObjectName(QStringLiteral("accessibility-permission-banner"));
    auto *frame = new QWidget(this);
    m_rows = new QStackedLayout(frame);
    m_prompt = makePromptRow();
    m_restarting = makeRestartingRow();
    m_rows->addWidget(m_prompt);
    m_rows->addWidget(m_restarting);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(outerSide + 16, outerTop + 12, outerSide + 16, 12);
    outer->addWidget(frame);
    connect(&service, &AccessibilityService::isRestartingForAccessibilityChanged, this,
        &AccessibilityPermissionBanner::showState);
    showState();
}

QWidget *AccessibilityPermissionBanner::makePromptRow()
{
    auto *row = new QWidget(this);
    auto *icon = new QLabel(row);
    const int iconSize = QFontMetrics(Theme::Font::appTitle3RoundedBold()).height();
    QPixmap symbol = Theme::symbol(QStringLiteral("preferences-desktop-accessibility"), QStyle::SP_MessageBoxWarning)
                         .pixmap(iconSize, iconSize);
    icon->setPixmap(symbol);
    icon->setAccessibleName(QString());
    auto *title = new QLabel(tr("Text expansion is off — Verbatix needs Accessibility access"), row);
    title->setFont(callout());
    title->setWordWrap(true);
    m_explanation = new QLabel(row);
    m_explanation->setObjectName(QStringLiteral("accessibility-banner-explanation"));
    m_explanation->setFont(Theme::Font::appCaption());
    m_explanation->setForegroundRole(QPalette::PlaceholderText);
    m_explanation->setWordWrap(true);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(title);
    texts->addWidget(m_explanation);
    texts->addStretch();

    auto *setup = new QPushButton(tr("Accessibility Setup…"), row);
    setup->setObjectName(QStringLiteral("accessibility-banner-open-settings"));
    setup->setDefault(true);
    auto *request = new QPushButton(tr("Request Access"), row);
    request->setObjectName(QStringLiteral("accessibility-banner-request"));
    m_relaunch = new QPushButton(tr("Relaunch Verbatix"), row);
    m_relaunch->setObjectName(QStringLiteral("accessibility-banner-relaunch"));
    QFont small = m_relaunch->font();
    small.setPointSizeF(small.pointSizeF() * 11 / 13);
    m_relaunch->setFont(small);
    connect(setup, &QPushButton::clicked, this, [this] {
        engage();
        if (m_actions.openSetup)
            m_actions.openSetup(window());
    });
    connect(request, &QPushButton::clicked, this, [this] {
        engage();
        m_service.requestAccess();
    });
    connect(m_relaunch, &QPushButton::clicked, this, [this] {
        if (m_actions.relaunch)
            m_actions.relaunch();
    });
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(setup, 0, Qt::AlignRight);
    buttons->addWidget(request, 0, Qt::AlignRight);
    buttons->addWidget(m_relaunch, 0, Qt::AlignRight);
    buttons->addStretch();

    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    return row;
}

QWidget *AccessibilityPermissionBanner::makeRestartingRow()
{
    auto *row = new QWidget(this);
    auto *spinner = new QProgressBar(row);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(60);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(QString());
    auto *text = new QLabel(tr("Accessibility granted — restarting Verbatix to turn on expansion…"), row);
    text->setFont(callout());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(spinner);
    layout->addWidget(text);
    layout->addStretch();
    return row;
}

void AccessibilityPermissionBanner::engage()
{
    m_hasEngagedGrantFlow = true;
    showState();
}

void AccessibilityPermissionBanner::showState()
{
    const bool restarting = m_service.isRestartingForAccessibility();
    m_rows->setCurrentWidget(restarting ? m_restarting : m_prompt);
    m_explanation->setText(m_hasEngagedGrantFlow
            ? tr("Once accessibility is on, expansion starts by itself. If it doesn't, use Relaunch Verbatix. ")
                + privacyNote()
            : tr("Turn on Assistive Typing to have snippets expand automatically as you type in any app. ")
                + privacyNote());
    m_relaunch->setVisible(m_hasEngagedGrantFlow);
    setAccessibleName(restarting ? tr("Accessibility granted. Restarting Verbatix to enable expansion.")
                                 : tr("Text expansion is off. Verbatix needs Accessibility access."));
}

void AccessibilityPermissionBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF frame = QRectF(rect()).adjusted(outerSide, outerTop, -outerSide, 0);
    const Theme::GlassBackground glass {m_reduceTransparency, cornerRadius};
    glass.paint(painter, frame, palette());
    QColor border = Theme::Color::appWarning().resolved(palette());
    border.setAlphaF(0.4f);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}
