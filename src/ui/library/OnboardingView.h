#pragma once

#include <QDialog>

#include <functional>

class AccessibilityService;
class QLabel;
class QPushButton;
class QStackedWidget;
class ProgressDots;

// The four-step welcome: what Verbatix does, how abbreviations work, the
// accessibility grant automatic typing needs, and tips to start with. It
// stores nothing; every presentation is a fresh dialog starting on step one.
class OnboardingView final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int totalSteps = 4;

    struct Services
    {
        AccessibilityService &accessibility;
        // Asks the desktop for the grant (it may show its own prompt).
        std::function<void()> requestAccessibility;
        // Shows what Verbatix needs and lets the user switch the desktop's
        // accessibility on.
        std::function<void()> openAccessibilitySettings;
        // Whether the desktop asks for less motion: steps then only fade.
        bool reduceMotion = false;
        // Whether the desktop shows tray icons.
        bool desktopHasTray = true;
    };

    explicit OnboardingView(Services services, QWidget *parent = nullptr);

    int currentStep() const { return m_currentStep; }
    bool hasRequestedAccessibility() const { return m_hasRequestedAccessibility; }

private:
    void goTo(int step);
    void rebuildPermissionPages();
    void updateFooter();
    QWidget *welcomePage() const;
    QWidget *howItWorksPage() const;
    QWidget *assistiveTypingPage();
    QWidget *allSetPage() const;
    void animateStep(bool forward);

    Services m_services;
    int m_currentStep = 0;
    bool m_hasRequestedAccessibility = false;
    ProgressDots *m_dots = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_getStarted = nullptr;
};
