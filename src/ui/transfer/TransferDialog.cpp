#include "ui/transfer/TransferDialog.h"

#include "ui/library/Theme.h"
#include "ui/transfer/TransferStyle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

TransferDialog::TransferDialog(const QString &title, const QString &namePrefix, QWidget *parent)
    : QDialog(parent)
    , m_header(new QWidget(this))
{
    setWindowTitle(title);
    m_header->setObjectName(namePrefix + QStringLiteral("-header"));
    m_header->setAutoFillBackground(true);
    m_header->setBackgroundRole(QPalette::AlternateBase);
    auto *layout = new QHBoxLayout(m_header);
    auto *heading = new QLabel(title, m_header);
    heading->setObjectName(namePrefix + QStringLiteral("-title"));
    heading->setFont(Theme::Font::appHeadline());
    layout->addWidget(heading);
    layout->addStretch();
    auto *close = new QToolButton(m_header);
    close->setObjectName(namePrefix + QStringLiteral("-close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setIcon(TransferStyle::symbol(QStringLiteral("xmark.circle.fill")));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    layout->addWidget(close);
}

QMessageBox *TransferDialog::openAlert(
    const QString &title, const QString &message, const QString &objectName, std::function<void()> closed)
{
    auto *alert = new QMessageBox(QMessageBox::NoIcon, title, message, QMessageBox::Ok, this);
    alert->setObjectName(objectName);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    connect(alert, &QMessageBox::finished, this, [closed = std::move(closed)] { closed(); });
    alert->open();
    return alert;
}

void TransferDialog::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // QDialog would press its default button from anywhere; here Return
    // presses the focused button and nothing else.
    if (auto *focused = qobject_cast<QAbstractButton *>(focusWidget()); focused && focused->isEnabled())
        focused->click();
    event->accept();
}
