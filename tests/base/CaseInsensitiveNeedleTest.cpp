#include "base/CaseInsensitiveNeedle.h"

#include "base/UnicodeText.h"

#include <gtest/gtest.h>

namespace {

struct NeedleCase
{
    const char *needle;
    const char *haystack;
    bool found;
};

class CaseInsensitiveNeedleTable : public ::testing::TestWithParam<NeedleCase>
{ };

// Each answer is the definition's: the haystack's fold in NFC holds the
// needle's. The ASCII cases exercise the skipping search.
TEST_P(CaseInsensitiveNeedleTable, AnswersAsTheFoldsCompare)
{
    const QString needle = QString::fromUtf8(GetParam().needle);
    const QString haystack = QString::fromUtf8(GetParam().haystack);
    EXPECT_EQ(CaseInsensitiveNeedle(needle).isFoundIn(haystack), GetParam().found);
    EXPECT_EQ(UnicodeText::caseFoldKey(haystack).contains(UnicodeText::caseFoldKey(needle)), GetParam().found)
        << "the case itself is wrong";
}

INSTANTIATE_TEST_SUITE_P(Texts, CaseInsensitiveNeedleTable,
    ::testing::Values(NeedleCase {"", "", true}, NeedleCase {"", "abc", true}, NeedleCase {"abc", "", false},
        NeedleCase {"abc", "ab", false}, NeedleCase {"REPLY", "reply", true}, NeedleCase {"reply", "Re: REPLY", true},
        NeedleCase {"ly 1", "Reply 1", true}, NeedleCase {"reply 1", "Reply template 1", false},
        NeedleCase {"aab", "aaab", true}, NeedleCase {"abab", "abaabab", true}, NeedleCase {"abcd", "abcabdabc", false},
        // Only letters have a case: "@" is not the upper case of "`".
        NeedleCase {"`", "@", false}, NeedleCase {"[", "{", false}, NeedleCase {"x", "\tX\n", true},
        // Folds that reach across ASCII and the rest of Unicode.
        NeedleCase {"SS", "Stra\u00dfe", true}, NeedleCase {"\u00df", "CLASS", true},
        NeedleCase {"\u00e9", "cafe", false}, NeedleCase {"cafe", "cafe\u0301", false},
        NeedleCase {"CAF\u00c9", "cafe\u0301", true}, NeedleCase {"k", "\u212a", true}));

} // namespace
