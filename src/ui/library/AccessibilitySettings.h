#pragma once

class AccessibilityService;
class QDialog;
class QWidget;

// Where the program leads the user to turn on what expansion needs. No Linux
// desktop has a settings pane with the session's accessibility switch, so
// this opens the program's own "Assistive Typing" window, which lists what is
// missing, how to mend it, and turns the desktop's accessibility on.
namespace AccessibilitySettings {

// Opens the window over `parent`'s window, which it blocks until closed;
// with the application's accessibility service.
void open(QWidget *parent);
QDialog *open(AccessibilityService &service, QWidget *parent);

} // namespace AccessibilitySettings
