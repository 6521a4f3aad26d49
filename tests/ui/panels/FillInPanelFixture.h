#pragma once

#include "expansion/FillInViewModel.h"
#include "macros/EvaluatorFixture.h"
#include "platform/fake/FakeWorkspace.h"
#include "testsupport/EventLoopWait.h"
#include "ui/panels/FillInFieldView.h"
#include "ui/panels/FillInPreviewSection.h"
#include "ui/panels/FillInWindow.h"
#include "ui/panels/FillInWindowController.h"
#include "ui/panels/FloatingPanel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QWindow>

#include <iostream>

// The fill-in panel over a fake desktop on which an editor window is active,
// with requests opened from real first evaluations.
class FillInPanelFixture : public EvaluatorFixture
{
protected:
    static inline const RunningApplication editor {
        .bundleId = u"org.example.Editor"_qs, .name = u"Editor"_qs, .processId = 4242, .windowId = 0x2a00001};

    explicit FillInPanelFixture(std::chrono::milliseconds delay = std::chrono::milliseconds(1))
        : controller(model, workspace, delay)
    {
        workspace.setFrontmost(editor);
    }

    void open(const QString &content)
    {
        const MacroEvaluationResult first = evaluate(content);
        openFields(first.fillInFields, content, first.parsedMacros);
    }

    void openFields(const QList<FillInField> &fields, const QString &content, const QList<ParsedMacro> &macros)
    {
        model.presentFields(
            fields, content, macros, withStore(), [this] { log << u"cancelled"_qs; },
            [this](const QString &finalText, const QHash<QString, QString> &) { log << u"inserted "_qs + finalText; });
    }

    // Opens the request and waits until the panel is shown with the focus
    // in it; false when it never was.
    bool openAndShow(const QString &content)
    {
        open(content);
        return waitUntilShown();
    }

    // The offscreen platform keeps a hidden window as its focus window, so a
    // panel shown again is focused without becoming active again.
    bool waitUntilShown()
    {
        return waitUntil([this] {
            const FloatingPanel *panel = controller.panel();
            return panel && panel->isVisible()
                && (panel->isActiveWindow() || QGuiApplication::focusWindow() == panel->windowHandle());
        });
    }

    FillInWindow &window() { return *controller.window(); }
    QWidget *control(int row) { return window().rows().value(row)->control(); }

    // Saves what the panel shows for review, next to the test program.
    void saveScreenshot(const QString &kind)
    {
        const QString path = QCoreApplication::applicationDirPath() + u"/fill-in-"_qs + kind + u".png"_qs;
        EXPECT_TRUE(controller.panel()->grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    FakeWorkspace workspace;
    FillInViewModel model;
    FillInWindowController controller;
    QStringList log;
};
