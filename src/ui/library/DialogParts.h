#pragma once

#include <QFont>

class QDialog;
class QFrame;
class QToolButton;

// Pieces the library's dialogs share, so they look and behave alike.
namespace DialogParts {

// The header's borderless close button, named "close" and spoken "Close";
// it accepts `dialog`.
QToolButton *closeButton(QDialog &dialog);

// Opens `dialog` over its parent window, which it blocks until closed; the
// dialog deletes itself when closed.
void openWindowModal(QDialog *dialog);

// A thin line across, between header, content and footer.
QFrame *divider();

// `base` scaled to another text size and weight.
QFont scaled(const QFont &base, qreal factor, QFont::Weight weight = QFont::Normal);

} // namespace DialogParts
