#pragma once

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <iostream>

// Saves a widget's picture next to the test program, for review.
inline bool saveScreenshot(QWidget &widget, const QString &name)
{
    const QString path = QCoreApplication::applicationDirPath() + u'/' + name + QStringLiteral(".png");
    std::cout << "screenshot: " << path.toStdString() << std::endl;
    return widget.grab().save(path);
}
