#include "macros/MacroBodyScanner.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Tables of texts up to this many characters are kept for the next scan
// (at most a few megabytes a thread); a longer text's are given back.
constexpr size_t keptTableLength = 64 * 1024;

// Sizes a table that is handed on between scans to `length` entries and sets
// those from `from` on, which the right-to-left pass does not write: the
// rest it overwrites, so no entry of an earlier scan is ever read and none
// needs filling.
void prepare(std::vector<qsizetype> &table, qsizetype length, qsizetype from, qsizetype value)
{
    table.resize(size_t(length));
    std::fill(table.begin() + std::clamp<qsizetype>(from, 0, length), table.end(), value);
}

} // namespace

struct MacroBodyScanner::Tables
{
    std::vector<qsizetype> plainClose;
    std::vector<qsizetype> codeClose;
    std::vector<qsizetype> unmatched;
    std::vector<qsizetype> skip;
    // Where a double-quoted, single-quoted and grave-accented string, a line
    // comment and a block comment that go on at a position end.
    std::array<std::vector<qsizetype>, 5> ends;
};

MacroBodyScanner::MacroBodyScanner(const std::vector<Token> &tokens)
    : m_tokens(tokens)
    , m_tables(takeSpareTables())
{ }

MacroBodyScanner::~MacroBodyScanner()
{
    keepSpareTables(std::move(m_tables));
}

std::unique_ptr<MacroBodyScanner::Tables> MacroBodyScanner::takeSpareTables()
{
    std::vector<std::unique_ptr<Tables>> &spares = spareTablesOfThread();
    if (spares.empty())
        return std::make_unique<Tables>();
    std::unique_ptr<Tables> tables = std::move(spares.back());
    spares.pop_back();
    return tables;
}

void MacroBodyScanner::keepSpareTables(std::unique_ptr<Tables> tables)
{
    const auto isKept = [](const std::vector<qsizetype> &table) { return table.capacity() <= keptTableLength + 3; };
    if (isKept(tables->plainClose) && isKept(tables->codeClose) && isKept(tables->unmatched) && isKept(tables->skip)
        && std::all_of(tables->ends.cbegin(), tables->ends.cend(), isKept))
        spareTablesOfThread().push_back(std::move(tables));
}

std::vector<std::unique_ptr<MacroBodyScanner::Tables>> &MacroBodyScanner::spareTablesOfThread()
{
    thread_local std::vector<std::unique_ptr<Tables>> spares;
    return spares;
}

qsizetype MacroBodyScanner::closingPosition(qsizetype bodyStart, bool codeMode)
{
    std::vector<qsizetype> &table = codeMode ? m_tables->codeClose : m_tables->plainClose;
    bool &isBuilt = codeMode ? m_hasCodeClose : m_hasPlainClose;
    if (!isBuilt) {
        if (codeMode)
            buildSkipTable();
        buildCloseTable(table, codeMode ? &m_tables->skip : nullptr);
        isBuilt = true;
    }
    return bodyStart < qsizetype(table.size()) ? table[bodyStart] : Unclosed;
}

// For each position where code text is outside strings and comments: when a
// string or comment opens there, the position right after it ends (Unclosed
// when it never ends); NotSkippable for any other character. A character is
// only looked at while another follows it, as in the scan itself.
void MacroBodyScanner::buildSkipTable()
{
    const qsizetype n = qsizetype(m_tokens.size());
    // Entries past n - 2 are Unclosed: nothing there can end a string or comment.
    for (std::vector<qsizetype> &ends : m_tables->ends)
        prepare(ends, n + 3, n - 1, Unclosed);
    auto &[doubleQuoteEnd, apostropheEnd, graveEnd, lineEnd, blockEnd] = m_tables->ends;
    std::vector<qsizetype> &skip = m_tables->skip;
    prepare(skip, n + 2, n - 1, NotSkippable);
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

        skip[x] = NotSkippable;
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
}

// close[x]: where a body scanned from x at depth 0 closes. unmatched[x]: the
// first "}" from x that no "{" at or after x matches, i.e. where a scan
// entered at depth 1 returns to depth 0.
void MacroBodyScanner::buildCloseTable(std::vector<qsizetype> &close, const std::vector<qsizetype> *skip)
{
    const qsizetype n = qsizetype(m_tokens.size());
    prepare(close, n + 2, n - 1, Unclosed);
    std::vector<qsizetype> &unmatched = m_tables->unmatched;
    prepare(unmatched, n + 2, n - 1, Unclosed);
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
}
