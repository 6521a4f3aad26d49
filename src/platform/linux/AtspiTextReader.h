#pragma once

#include "platform/AccessibilityProvider.h"

#include <QString>

#include <optional>

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <atspi/atspi.h>

// Reads an element's text through its AT-SPI text interface. Every read is
// one call to the element's application; a failed or timed-out call, or an
// element without text, gives none.
class AtspiTextReader final
{
public:
    explicit AtspiTextReader(AtspiAccessible *accessible);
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
    AtspiText *m_text;
};
