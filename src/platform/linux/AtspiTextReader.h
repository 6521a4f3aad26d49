#pragma once

#include "platform/AccessibilityProvider.h"
#include "platform/linux/AtspiLookUp.h"

#include <QString>

#include <optional>

// Reads an element's text through its AT-SPI text interface. Every read is
// one call to the element's application, or a few, all within the budget
// the reader is given; a failed or timed-out call, a spent budget, or an
// element without text, gives none.
class AtspiTextReader final
{
public:
    AtspiTextReader(AtspiAccessible *accessible, const AtspiLookUpBudget &budget);
    ~AtspiTextReader();
    AtspiTextReader(const AtspiTextReader &) = delete;
    AtspiTextReader &operator=(const AtspiTextReader &) = delete;

    std::optional<int> caretOffset() const;
    // The first selection; an empty range at the caret when nothing is
    // selected.
    std::optional<AccessibilityProvider::TextRange> selectedRange() const;
    bool setCaretOffset(int offset) const;
    // Empty when nothing is selected.
    std::optional<QString> selectedText() const;
    std::optional<QString> text(AccessibilityProvider::TextRange range) const;

private:
    const AtspiLookUpBudget &m_budget;
    AtspiText *m_text;
};
