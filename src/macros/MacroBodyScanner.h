#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

// Finds where a macro body that starts at a given character closes: the first
// "}" of a "}}" met at brace depth 0. In code mode, braces inside string
// literals and comments do not count.
//
// A direct scan from every "{{" would be quadratic on text full of unclosed
// openings (each scan runs to the end). Instead the answer for every start is
// computed once, right to left: from depth 0 the scan either closes at a "}}",
// steps over one character, or enters a "{" and resumes at depth 0 after its
// matching "}" — so the answer at x follows from answers at larger positions.
// Tables are built lazily per mode, on the first request.
class MacroBodyScanner final
{
public:
    enum class Token : std::uint8_t {
        Other,
        OpenBrace,
        CloseBrace,
        DoubleQuote,
        Apostrophe,
        GraveAccent,
        Slash,
        Star,
        Backslash,
        LineFeed
    };

    explicit MacroBodyScanner(std::vector<Token> tokens);

    // The position of the first "}" of the closing pair, or -1 when the body
    // starting at bodyStart never closes.
    qsizetype closingPosition(qsizetype bodyStart, bool codeMode);

private:
    static constexpr qsizetype Unclosed = -1;
    static constexpr qsizetype NotSkippable = -2;

    std::vector<qsizetype> buildSkipTable() const;
    std::vector<qsizetype> buildCloseTable(const std::vector<qsizetype> *skip) const;

    std::vector<Token> m_tokens;
    std::vector<qsizetype> m_plainClose;
    std::vector<qsizetype> m_codeClose;
};
