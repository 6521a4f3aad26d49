// The condition language of {{if}} blocks, the block resolver, and the
// parser of fill-in values typed after an abbreviation, each over arbitrary
// text without the rest of the evaluator around them.

#include "FuzzInput.h"

#include "base/Graphemes.h"
#include "macros/ConditionalBlockProcessor.h"
#include "macros/InlineParameterParser.h"
#include "model/Snippet.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>

namespace {

Snippet fillInSnippet(const QString &abbreviation, const QString &content, CaseSensitivity caseSensitivity)
{
    Snippet snippet;
    snippet.abbreviation = abbreviation;
    snippet.content = content;
    snippet.caseSensitivity = caseSensitivity;
    return snippet;
}

const QList<Snippet> &library()
{
    static const QList<Snippet> snippets {
        fillInSnippet(
            u";mail"_qs, u"Dear {{input:name}}, at {{input:time}} {{snippet:;sig}}"_qs, CaseSensitivity::Insensitive),
        fillInSnippet(u";m"_qs, u"{{select:a,b,c}} {{checkbox:ok}}"_qs, CaseSensitivity::Sensitive),
        fillInSnippet(u";sig"_qs, u"{{textarea}} {{input:name}} {{snippet:;mail}}"_qs, CaseSensitivity::Auto),
    };
    return snippets;
}

std::optional<Snippet> lookUp(const QString &abbreviation)
{
    for (const Snippet &snippet : library()) {
        if (snippet.abbreviation == abbreviation)
            return snippet;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzzText(data, size);
    const ConditionalBlockProcessor::Variables variables {
        {u"name"_qs, u"Anna"_qs}, {u"count"_qs, u"10"_qs}, {u"list"_qs, u"a,b;c"_qs}, {u"empty"_qs, QString()}};

    ConditionalBlockProcessor::evaluateCondition(text, variables);

    const ResolvedText resolved = ConditionalBlockProcessor::resolve(text, variables);
    FUZZ_CHECK(resolved.offsets.size() == Graphemes::count(text) + 1);
    FUZZ_CHECK(std::is_sorted(resolved.offsets.cbegin(), resolved.offsets.cend()));
    FUZZ_CHECK(!ConditionalBlockProcessor::containsMarker(resolved.text));

    InlineParameterParser::parseInvocation(text, u";mail"_qs, false);
    if (const auto match = InlineParameterParser::findMatch(text, library())) {
        const auto &arguments = match->invocation.arguments;
        for (const QString &argument : arguments) {
            for (const QChar character : argument)
                FUZZ_CHECK(character.unicode() < 0xE000 || character.unicode() > 0xE009);
        }
    }

    QSet<QString> names;
    InlineParameterParser::countParameterSlots(text, lookUp, {}, 0, names);
    return 0;
}
