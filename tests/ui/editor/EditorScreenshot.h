#pragma once

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <iostream>

// Saves what a widget shows, as "editor-<state>.png" next to the test
// program, for review.
inline void saveEditorScreenshot(QWidget &widget, const QString &state)
{
    QCoreApplication::processEvents();
    const QString path
        = QCoreApplication::applicationDirPath() + QStringLiteral("/editor-") + state + QStringLiteral(".png");
    EXPECT_TRUE(widget.grab().save(path));
    std::cout << "screenshot: " << path.toStdString() << std::endl;
}
