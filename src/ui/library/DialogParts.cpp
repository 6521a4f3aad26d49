#include "ui/library/DialogParts.h"

#include "ui/library/Theme.h"

#include <QDialog>
#include <QFrame>
#include <QToolButton>

namespace DialogParts {

QToolButton *closeButton(QDialog &dialog)
{
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(Theme::symbol(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton));
    close->setAutoRaise(true);
    // Return stays with the dialog's default button.
    close->setFocusPolicy(Qt::TabFocus);
    QObject::connect(close, &QToolButton::clicked, &dialog, &QDialog::accept);
    return close;
}

void openWindowModal(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Midlight);
    return line;
}

QFont scaled(const QFont &base, qreal factor, QFont::Weight weight)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

} // namespace DialogParts
