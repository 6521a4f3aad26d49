#include "rendering/RtfControlWords.h"

#include <unordered_map>

namespace RtfControlWords {

Meaning lookup(std::string_view name)
{
    static const std::unordered_map<std::string_view, Meaning> words = [] {
        std::unordered_map<std::string_view, Meaning> table {
            {"ansi", {Word::Ansi}},
            {"mac", {Word::Mac}},
            {"pc", {Word::Pc}},
            {"pca", {Word::Pca}},
            {"ansicpg", {Word::AnsiCodePage}},
            {"deff", {Word::DefaultFont}},
            {"fonttbl", {Word::FontTable}},
            {"colortbl", {Word::ColorTable}},
            {"field", {Word::Field}},
            {"fldinst", {Word::FieldInstruction}},
            {"fldrslt", {Word::FieldResult}},
            {"fcharset", {Word::Charset}},
            {"cpg", {Word::CodePage}},
            {"red", {Word::Red}},
            {"green", {Word::Green}},
            {"blue", {Word::Blue}},
            {"plain", {Word::Plain}},
            {"f", {Word::Font}},
            {"fs", {Word::FontSize}},
            {"b", {Word::Bold}},
            {"i", {Word::Italic}},
            {"ulnone", {Word::UnderlineNone}},
            {"strike", {Word::Strike}},
            {"striked", {Word::DoubleStrike}},
            {"cf", {Word::Foreground}},
            {"cb", {Word::Background}},
            {"chcbpat", {Word::Background}},
            {"highlight", {Word::Background}},
            {"v", {Word::Hidden}},
            {"uc", {Word::UnicodeSkip}},
            {"u", {Word::Unicode}},
            {"bin", {Word::Binary}},
            {"par", {Word::ParagraphMark}},
            {"row", {Word::ParagraphMark}},
            {"tab", {Word::Character, u'\t'}},
            {"cell", {Word::Character, u'\t'}},
            {"nestcell", {Word::Character, u'\t'}},
            {"line", {Word::Character, u'\u2028'}},
            {"emdash", {Word::Character, u'\u2014'}},
            {"endash", {Word::Character, u'\u2013'}},
            {"emspace", {Word::Character, u'\u2003'}},
            {"enspace", {Word::Character, u'\u2002'}},
            {"qmspace", {Word::Character, u'\u2005'}},
            {"bullet", {Word::Character, u'\u2022'}},
            {"lquote", {Word::Character, u'\u2018'}},
            {"rquote", {Word::Character, u'\u2019'}},
            {"ldblquote", {Word::Character, u'\u201C'}},
            {"rdblquote", {Word::Character, u'\u201D'}},
            {"zwj", {Word::Character, u'\u200D'}},
            {"zwnj", {Word::Character, u'\u200C'}},
            {"zwbo", {Word::Character, u'\u200B'}},
            {"ltrmark", {Word::Character, u'\u200E'}},
            {"rtlmark", {Word::Character, u'\u200F'}},
        };
        // Every underline style underlines.
        for (std::string_view style : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash",
                 "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
            table.emplace(style, Meaning {Word::Underline});
        // Destinations that hold no text of the document, or text a reader
        // does not show in its place.
        for (std::string_view destination : {"stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
                 "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "annotation", "listtable",
                 "listoverridetable", "revtbl", "rsidtbl", "xmlnstbl", "filetbl", "author", "operator", "title",
                 "subject", "keywords", "comment", "doccomm", "template", "private", "themedata", "colorschememapping",
                 "latentstyles", "datastore", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "nonshppict", "shp",
                 "shpinst", "sp", "sn", "sv", "objdata", "objclass", "pgdsctbl", "generator", "bkmkstart", "bkmkend",
                 "txe", "xe", "tc", "atnid", "atnauthor", "fldtype", "NeXTGraphic"})
            table.emplace(destination, Meaning {Word::SkippedDestination});
        return table;
    }();
    const auto found = words.find(name);
    return found == words.end() ? Meaning {} : found->second;
}

} // namespace RtfControlWords
