#include "ui/library/OnboardingView.h"

#include "expansion/AccessibilityService.h"
#include "ui/library/DialogParts.h"
#include "ui/library/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

// One capsule per step, the current one wide; steps reached are filled with
// the accent.
class ProgressDots final : public QWidget
{
public:
    explicit ProgressDots(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("progress-dots"));
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override { return {24 + (OnboardingView::totalSteps - 1) * (8 + 4), 8}; }

    void setStep(int step)
    {
        m_step = step;
        setAccessibleName(QStringLiteral("Step %1 of %2").arg(step + 1).arg(OnboardingView::totalSteps));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor later = palette().color(QPalette::PlaceholderText);
        later.setAlphaF(0.3);
        qreal x = 0;
        for (int step = 0; step < OnboardingView::totalSteps; ++step) {
            const qreal width = step == m_step ? 24 : 8;
            painter.setBrush(step <= m_step ? palette().color(QPalette::Highlight) : later);
            painter.drawRoundedRect(QRectF(x, 0, width, 8), 4, 4);
            x += width + 4;
        }
    }

private:
    int m_step = 0;
};

namespace {

QLabel *centred(const QString &text, const QFont &font, QPalette::ColorRole role = QPalette::WindowText)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(role);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QLabel *pageSymbol(const QString &icon, QStyle::StandardPixmap fallback)
{
    auto *label = new QLabel;
    label->setPixmap(Theme::symbol(icon, fallback).pixmap(60, 60));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A page: the large symbol, the title, then its own items, 24 px apart.
QWidget *page(QLabel *symbol, const QString &title, const QList<QWidget *> &items)
{
    auto *made = new QWidget;
    auto *layout = new QVBoxLayout(made);
    layout->setSpacing(24);
    layout->addStretch();
    layout->addWidget(symbol);
    QLabel *titleLabel = centred(title, DialogParts::scaled(made->font(), 2.0, QFont::Bold));
    titleLabel->setObjectName(QStringLiteral("page-title"));
    layout->addWidget(titleLabel);
    for (QWidget *item : items)
        layout->addWidget(item);
    layout->addStretch();
    return made;
}

QWidget *padded(QLayout *content, int horizontal)
{
    auto *box = new QWidget;
    content->setContentsMargins(horizontal, 0, horizontal, 0);
    box->setLayout(content);
    return box;
}

// A numbered explanation line.
QWidget *howItWorksRow(const QString &step, const QString &title, const QString &description)
{
    auto *row = new QWidget;
    row->setAccessibleName(QStringLiteral("Step %1: %2. %3").arg(step, title, description));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto *number = new QLabel(step);
    number->setFixedSize(32, 32);
    number->setAlignment(Qt::AlignCenter);
    number->setFont(DialogParts::scaled(row->font(), 1.4, QFont::Bold));
    number->setStyleSheet(
        QStringLiteral("background: palette(highlight); color: palette(window); border-radius: 16px;"));
    layout->addWidget(number, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleLabel = new QLabel(title);
    titleLabel->setFont(Theme::Font::appHeadline());
    column->addWidget(titleLabel);
    auto *descriptionLabel = new QLabel(description);
    descriptionLabel->setForegroundRole(QPalette::PlaceholderText);
    descriptionLabel->setWordWrap(true);
    column->addWidget(descriptionLabel);
    layout->addLayout(column, 1);
    return row;
}

// A tip: a symbol in the accent, then the text.
QWidget *featureRow(const QString &icon, QStyle::StandardPixmap fallback, const QString &text)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("tip"));
    row->setAccessibleName(text);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *symbol = new QLabel;
    symbol->setFixedWidth(30);
    symbol->setPixmap(Theme::symbol(icon, fallback).pixmap(22, 22));
    layout->addWidget(symbol);
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

OnboardingView::OnboardingView(Services services, QWidget *parent)
    : QDialog(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("onboarding"));
    setWindowTitle(QStringLiteral("Welcome to Verbatix"));
    setFixedSize(550, 450);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // The title bar names the window and closes it (Escape too): nothing
    // inside repeats either.
    auto *header = new QHBoxLayout;
    m_dots = new ProgressDots;
    header->addWidget(m_dots, 0, Qt::AlignVCenter);
    header->addStretch();
    layout->addLayout(header);

    m_pages = new QStackedWidget;
    m_pages->addWidget(welcomePage());
    m_pages->addWidget(howItWorksPage());
    m_pages->addWidget(assistiveTypingPage());
    m_pages->addWidget(allSetPage());
    layout->addWidget(m_pages, 1);

    auto *footer = new QHBoxLayout;
    m_back = new QPushButton(QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setFlat(true);
    m_back->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, [this] { goTo(m_currentStep - 1); });
    footer->addWidget(m_back);
    footer->addStretch();
    m_next = new QPushButton(QStringLiteral("Next"));
    m_next->setObjectName(QStringLiteral("next"));
    connect(m_next, &QPushButton::clicked, this, [this] { goTo(m_currentStep + 1); });
    footer->addWidget(m_next);
    m_getStarted = new QPushButton(QStringLiteral("Get Started"));
    m_getStarted->setObjectName(QStringLiteral("get-started"));
    connect(m_getStarted, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(m_getStarted);
    layout->addLayout(footer);

    // Shortcuts, not key handling: the focused button would take the arrows
    // to move the focus.
    connect(new QShortcut(Qt::Key_Left, this), &QShortcut::activated, this, [this] { goTo(m_currentStep - 1); });
    connect(new QShortcut(Qt::Key_Right, this), &QShortcut::activated, this, [this] { goTo(m_currentStep + 1); });
    connect(&m_services.accessibility, &AccessibilityService::isAccessibilityEnabledChanged, this,
        &OnboardingView::rebuildPermissionPages);
    goTo(0);
}

void OnboardingView::goTo(int step)
{
    if (step < 0 || step >= totalSteps)
        return;
    const bool forward = step > m_currentStep;
    const bool changed = step != m_currentStep;
    m_currentStep = step;
    m_pages->setCurrentIndex(step);
    m_dots->setStep(step);
    updateFooter();
    if (changed)
        animateStep(forward);
}

void OnboardingView::updateFooter()
{
    const bool last = m_currentStep >= totalSteps - 1;
    m_back->setVisible(m_currentStep >= 1);
    m_next->setVisible(!last);
    m_getStarted->setVisible(last);
    // Return presses whichever of the two is shown.
    m_next->setDefault(!last);
    m_getStarted->setDefault(last);
    (last ? m_getStarted : m_next)->setFocus();
}

void OnboardingView::animateStep(bool forward)
{
    QWidget *shown = m_pages->currentWidget();
    auto *fade = new QGraphicsOpacityEffect(shown);
    shown->setGraphicsEffect(fade);
    auto *group = new QParallelAnimationGroup(shown);
    auto *opacity = new QPropertyAnimation(fade, "opacity");
    opacity->setDuration(300);
    opacity->setStartValue(0.0);
    opacity->setEndValue(1.0);
    opacity->setEasingCurve(QEasingCurve::InOutQuad);
    group->addAnimation(opacity);
    if (!m_services.reduceMotion) {
        auto *slide = new QPropertyAnimation(shown, "pos");
        slide->setDuration(300);
        const QPoint rest = shown->pos();
        slide->setStartValue(rest + QPoint(forward ? 40 : -40, 0));
        slide->setEndValue(rest);
        slide->setEasingCurve(QEasingCurve::InOutQuad);
        group->addAnimation(slide);
    }
    // The effect goes when done, so the page draws plainly (and in screenshots).
    connect(group, &QAbstractAnimation::finished, shown, [shown] { shown->setGraphicsEffect(nullptr); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void OnboardingView::rebuildPermissionPages()
{
    for (int step : {2, 3}) {
        QWidget *old = m_pages->widget(step);
        m_pages->removeWidget(old);
        old->deleteLater();
        m_pages->insertWidget(step, step == 2 ? assistiveTypingPage() : allSetPage());
    }
    m_pages->setCurrentIndex(m_currentStep);
}

QWidget *OnboardingView::welcomePage() const
{
    return page(pageSymbol(QStringLiteral("input-keyboard"), QStyle::SP_ComputerIcon), QStringLiteral("Verbatix"),
        {centred(QStringLiteral("Verbatix expands text snippets as you type.\nCreate abbreviations that "
                                "automatically expand into full text."),
            DialogParts::scaled(font(), 1.25), QPalette::PlaceholderText)});
}

QWidget *OnboardingView::howItWorksPage() const
{
    auto *rows = new QVBoxLayout;
    rows->setSpacing(16);
    rows->addWidget(howItWorksRow(QStringLiteral("1"), QStringLiteral("Create a snippet"),
        QStringLiteral("Set an abbreviation like \";sig\" and the text to expand")));
    rows->addWidget(howItWorksRow(QStringLiteral("2"), QStringLiteral("Type the abbreviation"),
        QStringLiteral("Type \";sig\" followed by a space or delimiter")));
    rows->addWidget(howItWorksRow(QStringLiteral("3"), QStringLiteral("Text expands automatically"),
        QStringLiteral("Your abbreviation is replaced with the full snippet")));
    return page(pageSymbol(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload), QStringLiteral("How It Works"),
        {padded(rows, 40)});
}

QWidget *OnboardingView::assistiveTypingPage()
{
    const bool granted = m_services.accessibility.isAccessibilityEnabled();
    QList<QWidget *> items;
    QLabel *body = centred(granted ? QStringLiteral("Assistive Typing is enabled. Verbatix will automatically detect "
                                                    "and expand abbreviations as you type.")
                                   : QStringLiteral("For users with motor impairments or repetitive strain injuries, "
                                                    "Verbatix can automatically detect and expand abbreviations as "
                                                    "you type."),
        DialogParts::scaled(font(), 1.25), QPalette::PlaceholderText);
    body->setObjectName(QStringLiteral("assistive-typing-text"));
    auto *bodyLayout = new QVBoxLayout;
    bodyLayout->addWidget(body);
    items << padded(bodyLayout, 40);
    if (!granted) {
        auto *block = new QVBoxLayout;
        block->setSpacing(12);
        block->addWidget(centred(QStringLiteral("Verbatix uses Accessibility access to identify the focused control, "
                                                "insert expansions, and avoid secure password fields. Verbatix "
                                                "watches typing only to spot abbreviations and never saves it."),
            Theme::Font::appCaption(), QPalette::PlaceholderText));
        auto *request = new QPushButton(QStringLiteral("Request Accessibility Access"));
        request->setObjectName(QStringLiteral("request-accessibility"));
        request->setAutoDefault(false);
        block->addWidget(request, 0, Qt::AlignHCenter);
        auto *settings = new QPushButton(QStringLiteral("Accessibility Setup\u2026"));
        settings->setObjectName(QStringLiteral("accessibility-setup"));
        settings->setFlat(true);
        settings->setAutoDefault(false);
        settings->setVisible(m_hasRequestedAccessibility);
        block->addWidget(settings, 0, Qt::AlignHCenter);
        connect(request, &QPushButton::clicked, this, [this, settings] {
            m_hasRequestedAccessibility = true;
            settings->setVisible(true);
            if (m_services.requestAccessibility)
                m_services.requestAccessibility();
        });
        connect(settings, &QPushButton::clicked, this, [this] {
            if (m_services.openAccessibilitySettings)
                m_services.openAccessibilitySettings();
        });
        QLabel *later = centred(QStringLiteral("You can also turn this on later in Preferences › Expansion."),
            Theme::Font::appCaption(), QPalette::PlaceholderText);
        later->setObjectName(QStringLiteral("assistive-typing-later"));
        block->addWidget(later);
        items << padded(block, 16);
    }
    return page(granted
            ? pageSymbol(QStringLiteral("emblem-ok"), QStyle::SP_DialogApplyButton)
            : pageSymbol(QStringLiteral("preferences-desktop-accessibility"), QStyle::SP_MessageBoxQuestion),
        QStringLiteral("Assistive Typing"), items);
}

QWidget *OnboardingView::allSetPage() const
{
    const bool granted = m_services.accessibility.isAccessibilityEnabled();
    auto *tips = new QVBoxLayout;
    tips->setSpacing(12);
    if (granted) {
        tips->addWidget(featureRow(
            QStringLiteral("insert-text"), QStyle::SP_FileIcon, QStringLiteral("Type an abbreviation to expand it")));
        tips->addWidget(featureRow(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
            QStringLiteral("Press Super+Shift+T to search snippets")));
    } else {
        tips->addWidget(featureRow(QStringLiteral("edit-paste"), QStyle::SP_FileIcon,
            QStringLiteral("Double-click snippets to copy to clipboard")));
        tips->addWidget(featureRow(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
            m_services.desktopHasTray ? QStringLiteral("Use the tray icon to search snippets")
                                      : QStringLiteral("Press Super+Shift+T to search snippets")));
    }
    tips->addWidget(featureRow(QStringLiteral("list-add"), QStyle::SP_FileDialogNewFolder,
        QStringLiteral("Press Ctrl+N to create a new snippet")));
    QList<QWidget *> items {padded(tips, 60)};
    if (granted) {
        auto *starter
            = new QLabel(QStringLiteral("We've added some starter snippets — try typing <b>;date</b> in any app!"));
        starter->setObjectName(QStringLiteral("starter-line"));
        starter->setTextFormat(Qt::RichText);
        starter->setAlignment(Qt::AlignCenter);
        starter->setWordWrap(true);
        starter->setForegroundRole(QPalette::PlaceholderText);
        auto *starterLayout = new QVBoxLayout;
        starterLayout->addWidget(starter);
        items << padded(starterLayout, 40);
    }
    return page(
        pageSymbol(QStringLiteral("starred"), QStyle::SP_DialogYesButton), QStringLiteral("You're All Set!"), items);
}
