#pragma once

#include "platform/AccessibleElement.h"

#include <QString>

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <atspi/atspi.h>

class AtspiLookUpBudget;

// Keeps the element's AT-SPI object alive for later reads.
class AtspiHandle final : public AccessibleElement::Handle
{
public:
    explicit AtspiHandle(AtspiAccessible *accessible)
        : m_accessible(ATSPI_ACCESSIBLE(g_object_ref(accessible)))
    { }
    ~AtspiHandle() override { g_object_unref(m_accessible); }
    AtspiAccessible *accessible() const { return m_accessible; }

private:
    AtspiAccessible *m_accessible;
};

// The AT-SPI object of an element this back end made; null for any other.
AtspiAccessible *atspiAccessibleOf(const AccessibleElement &element);
// An element is the same element as long as its application's bus name and
// its object path are.
quint64 atspiIdentityOf(AtspiAccessible *accessible);
// The bus name of the element's application; empty when libatspi knows none.
QString atspiBusNameOf(AtspiAccessible *accessible);
// The element's object path on its application's bus name.
QString atspiObjectPathOf(AtspiAccessible *accessible);
// Takes ownership of a string libatspi returned.
QString atspiTakeString(gchar *text);
// The element with its role, read from its application within the budget;
// a role not told in time leaves the role untold.
AccessibleElement atspiElementOf(AtspiAccessible *accessible, qint64 processId, const AtspiLookUpBudget &budget);
// The same within a focus look-up's time.
AccessibleElement atspiElementOf(AtspiAccessible *accessible, qint64 processId);
// The element with the role its application told already, asking it nothing.
AccessibleElement atspiElementWithRole(AtspiAccessible *accessible, AtspiRole role, qint64 processId);
// Whether the element is a one-line text field; false when it does not answer.
bool atspiIsSingleLine(AtspiAccessible *accessible);
