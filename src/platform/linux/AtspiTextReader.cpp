#include "platform/linux/AtspiTextReader.h"

#include "platform/linux/AtspiCallScope.h"
#include "platform/linux/AtspiElements.h"

namespace {

bool failed(GError *&error)
{
    if (!error)
        return false;
    g_clear_error(&error);
    return true;
}

} // namespace

// Whether an element has text may be asked of its application too.
AtspiTextReader::AtspiTextReader(AtspiAccessible *accessible, const AtspiLookUpBudget &budget)
    : m_budget(budget)
    , m_text(accessible && budget.limitNextCall() ? atspi_accessible_get_text_iface(accessible) : nullptr)
{ }

AtspiTextReader::~AtspiTextReader()
{
    if (m_text)
        g_object_unref(m_text);
}

std::optional<int> AtspiTextReader::caretOffset() const
{
    if (!m_text || !m_budget.limitNextCall())
        return std::nullopt;
    const AtspiCallScope call;
    GError *error = nullptr;
    const int offset = atspi_text_get_caret_offset(m_text, &error);
    if (failed(error) || offset < 0)
        return std::nullopt;
    return offset;
}

std::optional<AccessibilityProvider::TextRange> AtspiTextReader::selectedRange() const
{
    if (!m_text || !m_budget.limitNextCall())
        return std::nullopt;
    const AtspiCallScope call;
    GError *error = nullptr;
    const int selections = atspi_text_get_n_selections(m_text, &error);
    if (failed(error))
        return std::nullopt;
    if (selections <= 0) {
        const std::optional<int> caret = caretOffset();
        if (!caret)
            return std::nullopt;
        return AccessibilityProvider::TextRange {*caret, *caret};
    }
    if (!m_budget.limitNextCall())
        return std::nullopt;
    AtspiRange *range = atspi_text_get_selection(m_text, 0, &error);
    if (failed(error) || !range) {
        g_free(range);
        return std::nullopt;
    }
    const AccessibilityProvider::TextRange result {range->start_offset, range->end_offset};
    g_free(range);
    return result;
}

bool AtspiTextReader::setCaretOffset(int offset) const
{
    if (!m_text || !m_budget.limitNextCall())
        return false;
    const AtspiCallScope call;
    GError *error = nullptr;
    const bool moved = atspi_text_set_caret_offset(m_text, offset, &error);
    return !failed(error) && moved;
}

std::optional<QString> AtspiTextReader::selectedText() const
{
    const std::optional<AccessibilityProvider::TextRange> range = selectedRange();
    if (!range)
        return std::nullopt;
    if (range->start == range->end)
        return QString();
    return text(*range);
}

std::optional<QString> AtspiTextReader::text(AccessibilityProvider::TextRange range) const
{
    if (!m_text || !m_budget.limitNextCall())
        return std::nullopt;
    GError *error = nullptr;
    gchar *text = nullptr;
    {
        const AtspiCallScope call;
        text = atspi_text_get_text(m_text, range.start, range.end, &error);
    }
    if (failed(error)) {
        g_free(text);
        return std::nullopt;
    }
    return atspiTakeString(text);
}
