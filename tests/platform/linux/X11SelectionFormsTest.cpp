#include "platform/linux/X11SelectionForms.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct FormsCase
{
    const char *name;
    PasteboardContent asOffered;
    PasteboardContent underQtFormats;
};

PasteboardItem offered(const char *target, const QByteArray &bytes, const char *type)
{
    return {QString::fromLatin1(target), bytes, QString::fromLatin1(type)};
}

PasteboardItem qtFormat(const char *format, const QByteArray &bytes)
{
    return {QString::fromLatin1(format), bytes};
}

class QtFormatsTest : public ::testing::TestWithParam<FormsCase>
{ };

// This process reads a copy put back as its owner offered it under Qt's
// formats: the best text target as UTF-8 "text/plain", the others but
// "text/plain;charset=utf-8" left to Qt, which makes them of that text.
TEST_P(QtFormatsTest, ACopyKeptAsOfferedIsSeenUnderQtsFormats)
{
    EXPECT_EQ(X11SelectionForms::asQtFormats(GetParam().asOffered), GetParam().underQtFormats);
}

INSTANTIATE_TEST_SUITE_P(Copies, QtFormatsTest,
    ::testing::Values(
        FormsCase {"browser",
            {offered("text/html", "<b>a</b>", "text/html"), offered("STRING", "a ?", "STRING"),
                offered("UTF8_STRING", "a \xc3\xa9", "UTF8_STRING"), offered("TEXT", "a", "COMPOUND_TEXT"),
                offered("text/plain;charset=utf-8", "a \xc3\xa9\r\n", "text/plain;charset=utf-8"),
                offered("text/plain", "a \\u00e9\r\n", "text/plain")},
            {qtFormat("text/plain", "a \xc3\xa9"), qtFormat("text/html", "<b>a</b>"),
                qtFormat("text/plain;charset=utf-8", "a \xc3\xa9\r\n")}},
        FormsCase {"latin1Only", {offered("STRING", "caf\xe9", "STRING")}, {qtFormat("text/plain", "caf\xc3\xa9")}},
        FormsCase {"noText", {offered("image/png", "PNG", "image/png"), offered("PIXMAP", "1234", "PIXMAP")},
            {qtFormat("image/png", "PNG")}},
        FormsCase {"aLinkQtMakesOfAList", {offered("text/x-moz-url", "url", "text/x-moz-url")}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
