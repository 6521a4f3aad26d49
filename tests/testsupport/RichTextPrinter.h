#pragma once

#include "rendering/RichText.h"

#include <QColor>

#include <ostream>
#include <sstream>
#include <string>

// One line per run: the text in quotes with its line ends, tabs and line
// separators spelled out, then the attributes. Test failures print it, and the
// RTF fixtures' .expected files hold it.
inline std::string describeRuns(const RichText &document)
{
    std::ostringstream out;
    for (const RichTextRun &run : document.runs()) {
        QString text = document.text().mid(run.start, run.length);
        text.replace(u'\n', u"\\n"_qs).replace(u'\t', u"\\t"_qs).replace(QChar(0x2028), u"\\u2028"_qs);
        const RichTextAttributes &a = run.attributes;
        out << '"' << text.toStdString() << "\" " << a.family.toStdString() << ' ' << a.halfPoints
            << (a.bold ? " bold" : "") << (a.italic ? " italic" : "") << (a.underline ? " underline" : "")
            << (a.strike ? " strike" : "");
        if (a.foreground)
            out << " color #" << QColor(*a.foreground).name().mid(1).toStdString();
        if (a.background)
            out << " background #" << QColor(*a.background).name().mid(1).toStdString();
        if (!a.link.isEmpty())
            out << " link " << a.link.toStdString();
        out << '\n';
    }
    return out.str();
}

inline void PrintTo(const RichText &document, std::ostream *out)
{
    *out << '\n' << describeRuns(document);
}
