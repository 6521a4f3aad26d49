#pragma once

#include "rendering/RichText.h"

#include <ostream>

// Readable gtest failure output for rich text: one line per run.
inline void PrintTo(const RichText &document, std::ostream *out)
{
    for (const RichTextRun &run : document.runs()) {
        const RichTextAttributes &a = run.attributes;
        *out << "\n  [" << document.text().mid(run.start, run.length).toStdString() << "] " << a.family.toStdString()
             << ' ' << a.halfPoints << (a.bold ? " b" : "") << (a.italic ? " i" : "") << (a.underline ? " ul" : "")
             << (a.strike ? " strike" : "");
        if (a.foreground)
            *out << " fg#" << std::hex << *a.foreground << std::dec;
        if (a.background)
            *out << " bg#" << std::hex << *a.background << std::dec;
        if (!a.link.isEmpty())
            *out << " link " << a.link.toStdString();
    }
}
