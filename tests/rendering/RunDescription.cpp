#include "RunDescription.h"

#include <QString>

#include <array>

std::string colorName(SystemColor color)
{
    static const std::array<const char *, systemColorCount> names = {
        "label",
        "secondary",
        "quaternary",
        "link",
        "purple",
        "blue",
        "teal",
        "pink",
        "orange",
        "red",
        "green",
    };
    return names[std::size_t(color)];
}

namespace {

std::string weightName(FontWeight weight)
{
    switch (weight) {
    case FontWeight::Regular:
        return "regular";
    case FontWeight::Semibold:
        return "semibold";
    case FontWeight::Bold:
        return "bold";
    }
    return "?";
}

std::string differences(const TextStyle &style, const TextStyle &base)
{
    std::vector<std::string> words;
    if (style.font.family != base.font.family)
        words.push_back(style.font.family == FontFamily::Monospaced ? "mono" : "system");
    if (style.font.pointSize != base.font.pointSize)
        words.push_back(QString::number(style.font.pointSize).toStdString() + "pt");
    if (style.font.weight != base.font.weight)
        words.push_back(weightName(style.font.weight));
    if (style.font.italic != base.font.italic)
        words.push_back(style.font.italic ? "italic" : "upright");
    if (style.foreground != base.foreground)
        words.push_back(colorName(style.foreground));
    if (style.background != base.background)
        words.push_back("bg:" + (style.background ? colorName(*style.background) : "none"));
    if (style.underline != base.underline)
        words.push_back(style.underline ? "underline" : "no-underline");
    if (style.strikeThrough != base.strikeThrough)
        words.push_back(style.strikeThrough ? "strike" : "no-strike");
    if (style.link != base.link)
        words.push_back("link:" + style.link.toStdString());
    std::string joined;
    for (const std::string &word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

} // namespace

std::vector<std::string> describeRuns(const StyledText &styled, const TextStyle &base)
{
    std::vector<std::string> lines;
    for (const StyledRun &run : styled.runs()) {
        std::string line = styled.text().mid(run.start, run.length).toStdString();
        if (const std::string attributes = differences(run.style, base); !attributes.empty())
            line += "|" + attributes;
        lines.push_back(line);
    }
    return lines;
}
