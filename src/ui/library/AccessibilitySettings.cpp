#include "ui/library/AccessibilitySettings.h"

#include "expansion/AccessibilityService.h"
#include "ui/library/AssistiveTypingDialog.h"
#include "ui/library/DialogParts.h"

void AccessibilitySettings::open(QWidget *parent)
{
    open(AccessibilityService::shared(), parent);
}

QDialog *AccessibilitySettings::open(AccessibilityService &service, QWidget *parent)
{
    auto *dialog = new AssistiveTypingDialog(service, parent);
    DialogParts::openWindowModal(dialog);
    return dialog;
}
