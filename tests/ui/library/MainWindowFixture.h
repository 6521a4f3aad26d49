#pragma once

#include "LibraryFixture.h"

#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "ui/library/MainWindow.h"
#include "ui/library/SnippetListViewModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantAnimation>

#include <iostream>

// Main windows over a real store with in-memory files, the accessibility
// grant given by a fake provider, and a recorded relaunch.
class MainWindowFixture : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        provider.trusted = true;
        accessibility = std::make_unique<AccessibilityService>(provider, std::chrono::milliseconds(10));
        MainWindow::pendingSnippetSelectionId.reset();
    }

    void TearDown() override
    {
        for (const QPointer<MainWindow> &window : windows)
            delete window.data();
        accessibility.reset();
        LibraryFixture::TearDown();
    }

    MainWindow &openWindow()
    {
        auto *window = new MainWindow(MainWindow::Collaborators {
            .store = *store,
            .accessibility = *accessibility,
            .bannerActions = {.openSetup = [this](QWidget *) { ++setupOpened; }, .relaunch = [this] { ++relaunched; }},
            .makeEditor = {},
            .showStatistics = {},
            .showImport = {},
            .reduceTransparency = false,
            .reduceMotion = reduceMotion,
            .searchDebounce = searchDebounce,
            .toastLifetime = std::chrono::milliseconds(60000),
        });
        window->setObjectName(windows.isEmpty() ? QStringLiteral("main") : QStringLiteral("main-2"));
        windows << window;
        window->show();
        return *window;
    }

    // Runs the event loop until the window's list has recomputed once more.
    static bool settled(MainWindow &window)
    {
        int seen = 0;
        const auto connection
            = QObject::connect(&window.viewModel(), &SnippetListViewModel::contentsChanged, [&] { ++seen; });
        const bool done = waitUntil([&] { return seen > 0; }, std::chrono::milliseconds(2000));
        QObject::disconnect(connection);
        return done;
    }

    // Whether no part of the window is still coming or going.
    static bool isStill(const QWidget &window)
    {
        return !window.findChild<QVariantAnimation *>(QStringLiteral("transition"));
    }

    // Saves what the window shows for review, next to the test program,
    // once every part has arrived or left.
    static void saveScreenshot(QWidget &window, const QString &name)
    {
        EXPECT_TRUE(waitUntil([&] { return isStill(window); }));
        QCoreApplication::processEvents();
        const QString path = QCoreApplication::applicationDirPath() + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(window.grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    FakeAccessibilityProvider provider;
    std::unique_ptr<AccessibilityService> accessibility;
    QList<QPointer<MainWindow>> windows;
    bool reduceMotion = false;
    int setupOpened = 0;
    int relaunched = 0;
};
