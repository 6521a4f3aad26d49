#pragma once

#include "testsupport/FakeMacroEnvironment.h"

#include <QList>
#include <QString>

// Snippet contents of at most 64 KB built to make an evaluation slow, deep or
// large, for the tests that bound it and the benchmark that measures it.
// addHostileSnippets() puts the snippets they refer to into a fake library.
namespace HostileContents {

inline constexpr qsizetype maxContentBytes = 64 * 1024;

struct Case
{
    const char *name;
    QString content;
};

// `unit` repeated as often as fits in 64 KB of UTF-8, between a head and a tail.
inline QString filled(const QString &unit, const QString &head = {}, const QString &tail = {})
{
    const qsizetype room = maxContentBytes - head.toUtf8().size() - tail.toUtf8().size();
    return head + unit.repeated(room / unit.toUtf8().size()) + tail;
}

// Opening units as often as fits with their closing units after them.
inline QString nested(const QString &open, const QString &middle, const QString &close)
{
    const qsizetype pairs = (maxContentBytes - middle.toUtf8().size()) / (open.toUtf8().size() + close.toUtf8().size());
    return open.repeated(pairs) + middle + close.repeated(pairs);
}

inline void addHostileSnippets(TableSnippetLookup &snippets)
{
    snippets.add(u";self"_qs, u"again {{snippet:;self}}"_qs);
    for (int level = 0; level < 20; ++level)
        snippets.add(u";d%1"_qs.arg(level), u"{{snippet:;d%1}}"_qs.arg(level + 1));
    snippets.add(u";wide"_qs, filled(u"{{uuid}}"_qs));
}

inline QList<Case> cases()
{
    return {
        {"EightThousandMacros", filled(u"{{uuid}}"_qs)},
        {"ThousandsOfDates", filled(u"{{date+1d:EEEE d MMMM yyyy}}"_qs)},
        {"NestedOptionalSections", nested(u"{{optional:x}}"_qs, u"core"_qs, u"{{/optional}}"_qs)},
        {"NestedConditions", nested(u"{{if:a == a}}"_qs, u"core"_qs, u"{{/if}}"_qs)},
        {"NestedConditionsInSections", nested(u"{{optional:s}}{{if:s}}"_qs, u"core"_qs, u"{{/if}}{{/optional}}"_qs)},
        {"DeeplyParenthesisedCondition",
            u"{{if:"_qs + u"("_qs.repeated(20000) + u"a"_qs + u")"_qs.repeated(20000) + u"}}yes{{/if}}"_qs},
        {"LongConditionChain", filled(u"a == b || "_qs, u"{{if:"_qs, u"a == a}}yes{{/if}}"_qs)},
        {"ManyKeystrokes", filled(u"{{key:tab}}"_qs)},
        {"LongKeyArgument", filled(u"tab:"_qs, u"{{key:"_qs, u"}}"_qs)},
        {"ManyFillInFields", filled(u"{{input}}"_qs)},
        {"ManyNamedFillInFields", filled(u"{{input:name}}{{select:a,b}}"_qs)},
        {"RegexBombInCondition",
            u"{{input:x:default=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!}}{{if:x =~ \"(a+)+$\"}}y{{/if}}"_qs},
        {"ManyRegexBombs",
            filled(
                u"{{if:x =~ \"(a|aa)+$\"}}y{{/if}}"_qs, u"{{input:x:default=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!}}"_qs)},
        {"NestedSnippetsTooDeep", u"{{snippet:;d0}}"_qs},
        {"CircularSnippet", u"{{snippet:;self}}"_qs},
        {"ManyWideNestedSnippets", filled(u"{{snippet:;wide}}"_qs)},
        {"UnclosedBraces", filled(u"{{"_qs)},
        {"ManyClipboardReads", filled(u"{{clipboard}}"_qs)},
        {"ManyAIRequests", filled(u"{{ai:Hi}}"_qs)},
        {"ManyScripts", filled(u"{{js:return 1}}"_qs)},
    };
}

} // namespace HostileContents
