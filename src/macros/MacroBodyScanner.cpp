#include "macros/MacroBodyScanner.h"

#include <utility>

MacroBodyScanner::MacroBodyScanner(std::vector<Token> tokens)
    : m_tokens(std::move(tokens))
{
}

qsizetype MacroBodyScanner::closingPosition(qsizetype bodyStart, bool codeMode)
{
    std::vector<qsizetype> &table = codeMode ? m_codeClose : m_plainClose;
    if (table.empty()) {
        if (codeMode) {
            const std::vector<qsizetype> skip = buildSkipTable();
            table = buildCloseTable(&skip);
        } else {
            table = buildCloseTable(nullptr);
        }
    }
    return bodyStart < qsizetype(table.size()) ? table[bodyStart] : Unclosed;
}

// For each position where code text is outside strings and comments: when a
// string or comment opens there, the position right after it ends (Unclosed
// when it never ends); NotSkippable for any other character. A character is
// only looked at while another follows it, as in the scan itself.
std::vector<qsizetype> MacroBodyScanner::buildSkipTable() const
{
    const qsizetype n = qsizetype(m_tokens.size());
    // Entries past n - 2 stay Unclosed: nothing there can end a string or comment.
    std::vector<qsizetype> doubleQuoteEnd(n + 3, Unclosed), apostropheEnd(n + 3, Unclosed),
        graveEnd(n + 3, Unclosed), lineEnd(n + 3, Unclosed), blockEnd(n + 3, Unclosed);
    std::vector<qsizetype> skip(n + 2, NotSkippable);
    auto stringEnd = [&](std::vector<qsizetype> &ends, Token quote, qsizetype x) {
        if (m_tokens[x] == Token::Backslash)
            ends[x] = ends[x + 2];
        else
            ends[x] = m_tokens[x] == quote ? x : ends[x + 1];
    };
    auto after = [](qsizetype end, qsizetype length) { return end == Unclosed ? Unclosed : end + length; };
    for (qsizetype x = n - 2; x >= 0; --x) {
        stringEnd(doubleQuoteEnd, Token::DoubleQuote, x);
        stringEnd(apostropheEnd, Token::Apostrophe, x);
        stringEnd(graveEnd, Token::GraveAccent, x);
        lineEnd[x] = m_tokens[x] == Token::LineFeed ? x : lineEnd[x + 1];
        blockEnd[x] = m_tokens[x] == Token::Star && m_tokens[x + 1] == Token::Slash ? x : blockEnd[x + 1];

        switch (m_tokens[x]) {
        case Token::DoubleQuote:
            skip[x] = after(doubleQuoteEnd[x + 1], 1);
            break;
        case Token::Apostrophe:
            skip[x] = after(apostropheEnd[x + 1], 1);
            break;
        case Token::GraveAccent:
            skip[x] = after(graveEnd[x + 1], 1);
            break;
        case Token::Slash:
            if (m_tokens[x + 1] == Token::Slash)
                skip[x] = after(lineEnd[x + 2], 1);
            else if (m_tokens[x + 1] == Token::Star)
                skip[x] = after(blockEnd[x + 2], 2);
            break;
        default:
            break;
        }
    }
    return skip;
}

// close[x]: where a body scanned from x at depth 0 closes. unmatched[x]: the
// first "}" from x that no "{" at or after x matches, i.e. where a scan
// entered at depth 1 returns to depth 0.
std::vector<qsizetype> MacroBodyScanner::buildCloseTable(const std::vector<qsizetype> *skip) const
{
    const qsizetype n = qsizetype(m_tokens.size());
    std::vector<qsizetype> close(n + 2, Unclosed);
    std::vector<qsizetype> unmatched(n + 2, Unclosed);
    for (qsizetype x = n - 2; x >= 0; --x) {
        const qsizetype skipTo = skip ? (*skip)[x] : NotSkippable;
        if (skipTo != NotSkippable) {
            close[x] = skipTo == Unclosed ? Unclosed : close[skipTo];
            unmatched[x] = skipTo == Unclosed ? Unclosed : unmatched[skipTo];
            continue;
        }
        switch (m_tokens[x]) {
        case Token::CloseBrace:
            unmatched[x] = x;
            close[x] = m_tokens[x + 1] == Token::CloseBrace ? x : close[x + 1];
            break;
        case Token::OpenBrace: {
            const qsizetype match = unmatched[x + 1];
            close[x] = match == Unclosed ? Unclosed : close[match + 1];
            unmatched[x] = match == Unclosed ? Unclosed : unmatched[match + 1];
            break;
        }
        default:
            close[x] = close[x + 1];
            unmatched[x] = unmatched[x + 1];
            break;
        }
    }
    return close;
}
