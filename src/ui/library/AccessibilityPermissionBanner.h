#pragma once

#include <QWidget>

#include <functional>

class AccessibilityService;
class QLabel;
class QPushButton;
class QStackedLayout;

// The strip across the top of the main window while the accessibility grant
// is missing: says that expansion is off and why, leads to the setup or asks
// the desktop for the grant, and then offers to relaunch. While the program
// restarts after the grant it says so instead.
class AccessibilityPermissionBanner final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        // Shows what assistive typing still needs and how to turn it on.
        std::function<void(QWidget *parent)> openSetup;
        // Starts the program anew once this process has ended.
        std::function<void()> relaunch;
    };

    AccessibilityPermissionBanner(
        AccessibilityService &service, Actions actions, bool reduceTransparency, QWidget *parent = nullptr);

    bool hasEngagedGrantFlow() const { return m_hasEngagedGrantFlow; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makePromptRow();
    QWidget *makeRestartingRow();
    void engage();
    void showState();

    AccessibilityService &m_service;
    Actions m_actions;
    bool m_reduceTransparency;
    bool m_hasEngagedGrantFlow = false;
    QStackedLayout *m_rows = nullptr;
    QWidget *m_prompt = nullptr;
    QWidget *m_restarting = nullptr;
    QLabel *m_explanation = nullptr;
    QPushButton *m_relaunch = nullptr;
};
