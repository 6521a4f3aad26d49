#pragma once

#include "storage/UnreadableFile.h"

#include <QString>

class QDialog;
class QWidget;

// The alert that tells the user a library file could not be read at start:
// what happened to it in load words, with a button that opens the data
// folder, where the set-aside file is kept.
namespace LoadFailureAlert {

QString title(const UnreadableFile &file);
QString text(const UnreadableFile &file);
// Opens the alert window-modal on `parent` (application-modal without one)
// and returns at once.
void show(const UnreadableFile &file, QWidget *parent);

// The alert open on `window`, if any: what opens there meanwhile waits for
// it, so that nothing covers it.
QDialog *openOn(QWidget &window);

} // namespace LoadFailureAlert
