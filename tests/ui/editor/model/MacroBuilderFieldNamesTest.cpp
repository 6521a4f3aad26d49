#include "ui/editor/model/MacroBuilderFieldNames.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(DetectedFieldNames, ListsNamedFillInFieldsOnceInOrderOfFirstUse)
{
    const QString content = QStringLiteral(
        "{{date}} {{input: Client }} {{select:name=Client:options=a,b}} {{textarea:Notes}} {{input}} "
        "{{input:name=   }} {{optional:name=client:default=yes}}x{{/optional}} {{if:Client==x}}y{{/if}} "
        "{{ai:prompt=p}} {{input:default=only}} {{textarea:Notes}}");
    EXPECT_EQ(detectedFieldNames(content), QStringList({"Client", "Notes", "client"}));
}

TEST(DetectedFieldNames, FindsNothingInPlainTextOrOtherMacros)
{
    EXPECT_TRUE(detectedFieldNames(u"").isEmpty());
    EXPECT_TRUE(detectedFieldNames(u"Dear {{clipboard}}, {{cursor}} {{key:tab}} {{input:a").isEmpty());
}

} // namespace
