#pragma once

class QFileDialog;
class QString;
class QWidget;

namespace FileChooser {

// The program's own file dialog, the same on every desktop and driven by the
// keyboard: in the detailed view, whose size, type and date columns are as
// wide as what they show and whose name column takes the rest. It deletes
// itself once closed.
QFileDialog *make(QWidget *parent, const QString &name);

} // namespace FileChooser
