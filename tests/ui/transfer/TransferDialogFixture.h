#pragma once

#include "testsupport/QtPrinters.h"
#include "transfer/TransferStoreFixture.h"

#include "storage/PersistenceService.h"
#include "ui/transfer/TransferDialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>

#include <iostream>

// The transfer dialogs over a real snippet store, opened the way the main
// window opens them, on a stand-in main window. Home is a temporary folder,
// so the save dialog's Documents folder is not the user's.
class TransferDialogTest : public TransferStoreTest
{
protected:
    void SetUp() override
    {
        TransferStoreTest::SetUp();
        m_previousHome = qgetenv("HOME");
        qputenv("HOME", m_home.path().toUtf8());
        mainWindow = std::make_unique<QWidget>();
        mainWindow->resize(800, 700);
        mainWindow->show();
    }

    void TearDown() override
    {
        mainWindow.reset();
        qputenv("HOME", m_previousHome);
        TransferStoreTest::TearDown();
    }

    static QString fixture(const QString &relative) { return QStringLiteral(VERBATIX_IMPORT_FIXTURES "/") + relative; }

    QString home() const { return m_home.path(); }

    template <typename Widget = QWidget> static Widget *child(QWidget *root, const QString &name)
    {
        auto *found = root->findChild<Widget *>(name);
        EXPECT_TRUE(found) << "no " << name.toStdString();
        return found;
    }

    static QString text(QWidget *root, const QString &name)
    {
        auto *label = child<QLabel>(root, name);
        return label ? label->text() : QString();
    }

    // Whether the control is shown in its window now.
    static bool shown(QWidget *root, const QString &name)
    {
        auto *widget = root->findChild<QWidget *>(name);
        return widget && widget->isVisibleTo(root);
    }

    // The alert of that name the dialog shows now (closed ones linger until
    // they are deleted), and the same once it is up.
    static QMessageBox *shownAlert(QWidget *dialog, const QString &name)
    {
        for (auto *each : dialog->findChildren<QMessageBox *>(name)) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    }

    static QMessageBox *alert(QWidget *dialog, const QString &name)
    {
        waitUntil([&] { return shownAlert(dialog, name); });
        return shownAlert(dialog, name);
    }

    static void pressOk(QMessageBox *box) { box->button(QMessageBox::Ok)->click(); }

    // Saves the dialog with its open alert or file dialog drawn centred over
    // it, next to the test program, for review.
    static void saveScreenshot(QWidget *dialog, const QString &name)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QPixmap shot = dialog->grab();
        for (auto *window : dialog->findChildren<QDialog *>()) {
            if (!window->isVisible())
                continue;
            QPainter painter(&shot);
            const QPixmap over = window->grab();
            const QRect place(QPoint((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2),
                over.deviceIndependentSize().toSize());
            painter.drawPixmap(place.topLeft(), over);
            painter.setPen(QPen(Qt::darkGray, 1));
            painter.drawRect(place.adjusted(0, 0, -1, -1));
        }
        const QString path = QCoreApplication::applicationDirPath() + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(shot.save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    // Types `path` into Qt's own file dialog and accepts it, its checks
    // included.
    static void choose(QFileDialog *fileDialog, const QString &path)
    {
        auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(path);
        static_cast<QDialog *>(fileDialog)->accept();
    }

    // Waits until a dialog the test held is closed and gone. A dialog closed
    // from the test's own calls is deleted only outside nested event loops,
    // where the application's loop would delete it.
    template <typename Dialog> static bool closed(const QPointer<Dialog> &dialog)
    {
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !dialog;
        });
    }

    // The library as its files would hold it: a dialog that changed
    // nothing leaves these bytes as they were.
    QByteArray libraryBytes() const
    {
        return PersistenceService::encode(store->snippets()) + PersistenceService::encode(store->groups());
    }

    // Lets work a closed dialog left running end, and its results land.
    static void finishBackgroundWork()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> mainWindow;

private:
    QTemporaryDir m_home;
    QByteArray m_previousHome;
};
