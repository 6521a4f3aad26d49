// Qt's QObject headers before AT-SPI's: GLib names a struct member as Qt's keyword.
#include "platform/AccessibilityProvider.h"

#include "platform/linux/AtspiElements.h"

#include "platform/linux/AtspiCallScope.h"
#include "platform/linux/AtspiLookUp.h"

#include <QByteArray>
#include <QHashFunctions>

#include <memory>

AtspiAccessible *atspiAccessibleOf(const AccessibleElement &element)
{
    const auto *handle = dynamic_cast<const AtspiHandle *>(element.handle());
    return handle ? handle->accessible() : nullptr;
}

quint64 atspiIdentityOf(AtspiAccessible *accessible)
{
    const AtspiObject &object = accessible->parent;
    const QByteArray address = QByteArray(object.app ? object.app->bus_name : "") + '\n' + object.path;
    return quint64(qHash(address));
}

QString atspiBusNameOf(AtspiAccessible *accessible)
{
    const AtspiObject &object = accessible->parent;
    return QString::fromUtf8(object.app ? object.app->bus_name : "");
}

QString atspiObjectPathOf(AtspiAccessible *accessible)
{
    return QString::fromUtf8(accessible->parent.path);
}

QString atspiTakeString(gchar *text)
{
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

AccessibleElement atspiElementOf(AtspiAccessible *accessible, qint64 processId, const AtspiLookUpBudget &budget)
{
    AtspiRole role = ATSPI_ROLE_INVALID;
    gchar *roleName = nullptr;
    gchar *localizedRoleName = nullptr;
    {
        const AtspiCallScope call;
        if (budget.limitNextCall())
            role = atspi_accessible_get_role(accessible, nullptr);
        if (budget.limitNextCall())
            roleName = atspi_accessible_get_role_name(accessible, nullptr);
        if (budget.limitNextCall())
            localizedRoleName = atspi_accessible_get_localized_role_name(accessible, nullptr);
    }
    if (role == ATSPI_ROLE_INVALID) {
        g_free(roleName);
        g_free(localizedRoleName);
        return AccessibleElement::withUntoldRole(
            atspiIdentityOf(accessible), std::make_shared<AtspiHandle>(accessible), processId);
    }
    return AccessibleElement(atspiIdentityOf(accessible), atspiTakeString(roleName), atspiTakeString(localizedRoleName),
        role == ATSPI_ROLE_PASSWORD_TEXT, std::make_shared<AtspiHandle>(accessible), processId);
}

AccessibleElement atspiElementOf(AtspiAccessible *accessible, qint64 processId)
{
    const AtspiLookUpBudget budget(AccessibilityProvider::focusLookUpLimit);
    return atspiElementOf(accessible, processId, budget);
}

AccessibleElement atspiElementWithRole(AtspiAccessible *accessible, AtspiRole role, qint64 processId)
{
    const QString name = atspiTakeString(atspi_role_get_name(role));
    return AccessibleElement(atspiIdentityOf(accessible), name, name, role == ATSPI_ROLE_PASSWORD_TEXT,
        std::make_shared<AtspiHandle>(accessible), processId);
}

// Toolkits differ: GTK and Chromium mark one-line fields, Qt marks only the
// multi-line ones among its editable texts.
bool atspiIsSingleLine(AtspiAccessible *accessible)
{
    const AtspiCallScope call;
    AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
    if (!states)
        return false;
    const bool singleLine = atspi_state_set_contains(states, ATSPI_STATE_SINGLE_LINE)
        || (atspi_state_set_contains(states, ATSPI_STATE_EDITABLE)
            && !atspi_state_set_contains(states, ATSPI_STATE_MULTI_LINE));
    g_object_unref(states);
    return singleLine;
}
