#pragma once

#include <QtGlobal>

#include <cstdint>
#include <memory>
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
// Tables are built lazily per mode, on the first request, in memory that the
// scanners of a thread hand on to each other: a text parsed on every
// expansion then neither allocates nor fills its tables again.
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

    // The tokens must outlive the scanner.
    explicit MacroBodyScanner(const std::vector<Token> &tokens);
    ~MacroBodyScanner();
    MacroBodyScanner(const MacroBodyScanner &) = delete;
    MacroBodyScanner &operator=(const MacroBodyScanner &) = delete;

    // The position of the first "}" of the closing pair, or -1 when the body
    // starting at bodyStart never closes.
    qsizetype closingPosition(qsizetype bodyStart, bool codeMode);

private:
    struct Tables;

    static constexpr qsizetype Unclosed = -1;
    static constexpr qsizetype NotSkippable = -2;

    // Scanners may live at once on a thread (a parse within a parse): each
    // takes tables that no other one uses.
    static std::vector<std::unique_ptr<Tables>> &spareTablesOfThread();
    static std::unique_ptr<Tables> takeSpareTables();
    static void keepSpareTables(std::unique_ptr<Tables> tables);

    void buildSkipTable();
    void buildCloseTable(std::vector<qsizetype> &close, const std::vector<qsizetype> *skip);

    const std::vector<Token> &m_tokens;
    std::unique_ptr<Tables> m_tables;
    bool m_hasPlainClose = false;
    bool m_hasCodeClose = false;
};
