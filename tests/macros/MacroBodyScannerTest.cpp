#include "macros/MacroBodyScanner.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Token = MacroBodyScanner::Token;

// The closing scan walked step by step from the body start, the way the
// scanner's tables must answer it.
qsizetype walkToClose(const std::vector<Token> &t, qsizetype start, bool code)
{
    enum class State { Plain, LineComment, BlockComment, String };
    const qsizetype n = qsizetype(t.size());
    State state = State::Plain;
    Token quote = Token::Other;
    int depth = 0;
    qsizetype j = start;
    while (j + 1 < n) {
        if (code && state == State::LineComment) {
            if (t[j] == Token::LineFeed)
                state = State::Plain;
            ++j;
        } else if (code && state == State::BlockComment) {
            const bool ends = t[j] == Token::Star && t[j + 1] == Token::Slash;
            state = ends ? State::Plain : state;
            j += ends ? 2 : 1;
        } else if (code && state == State::String) {
            if (t[j] == Token::Backslash) {
                j += 2;
                continue;
            }
            if (t[j] == quote)
                state = State::Plain;
            ++j;
        } else if (code && (t[j] == Token::DoubleQuote || t[j] == Token::Apostrophe || t[j] == Token::GraveAccent)) {
            state = State::String;
            quote = t[j++];
        } else if (code && t[j] == Token::Slash && (t[j + 1] == Token::Slash || t[j + 1] == Token::Star)) {
            state = t[j + 1] == Token::Slash ? State::LineComment : State::BlockComment;
            j += 2;
        } else {
            if (t[j] == Token::OpenBrace) {
                ++depth;
            } else if (t[j] == Token::CloseBrace) {
                if (depth == 0 && t[j + 1] == Token::CloseBrace)
                    return j;
                depth = std::max(0, depth - 1);
            }
            ++j;
        }
    }
    return -1;
}

TEST(MacroBodyScanner, AgreesWithAStepByStepWalk)
{
    // Braces dominate the alphabet so that nesting and closings are frequent.
    const Token alphabet[] = {Token::OpenBrace, Token::OpenBrace, Token::CloseBrace, Token::CloseBrace,
        Token::CloseBrace, Token::Other, Token::DoubleQuote, Token::Apostrophe, Token::GraveAccent, Token::Slash,
        Token::Star, Token::Backslash, Token::LineFeed};
    std::mt19937 random(20261212);
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    std::uniform_int_distribution<int> length(0, 16);
    for (int round = 0; round < 20'000; ++round) {
        std::vector<Token> tokens(size_t(length(random)));
        for (Token &token : tokens)
            token = alphabet[pick(random)];
        MacroBodyScanner scanner(tokens);
        for (bool code : {false, true}) {
            for (qsizetype start = 0; start < qsizetype(tokens.size()); ++start) {
                ASSERT_EQ(scanner.closingPosition(start, code), walkToClose(tokens, start, code))
                    << "round " << round << " start " << start << " code " << code;
            }
        }
    }
}

// A parse within a parse has two scanners alive on one thread, one text
// shorter than the other: neither may answer from the other's tables.
TEST(MacroBodyScanner, ScannersAliveTogetherKeepTheirOwnTables)
{
    const std::vector<Token> outer {Token::OpenBrace, Token::DoubleQuote, Token::CloseBrace, Token::CloseBrace,
        Token::DoubleQuote, Token::CloseBrace, Token::CloseBrace, Token::Other};
    const std::vector<Token> inner {Token::Other, Token::CloseBrace, Token::CloseBrace};
    MacroBodyScanner outerScanner(outer);
    for (bool code : {false, true}) {
        ASSERT_EQ(outerScanner.closingPosition(0, code), walkToClose(outer, 0, code)) << "code " << code;
        MacroBodyScanner innerScanner(inner);
        for (qsizetype start = 0; start < qsizetype(outer.size()); ++start) {
            ASSERT_EQ(innerScanner.closingPosition(start, code), walkToClose(inner, start, code)) << start;
            ASSERT_EQ(outerScanner.closingPosition(start, code), walkToClose(outer, start, code)) << start;
        }
    }
}

} // namespace
