#include <QApplication>

#include <gtest/gtest.h>

// Every suite runs with a QApplication so that timers, queued signals,
// coroutines, widgets and the clipboard work. Without a display the
// offscreen platform stands in.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
