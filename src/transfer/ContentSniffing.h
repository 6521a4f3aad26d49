#pragma once

#include <QByteArray>

// What a file of unknown extension holds, judged from its bytes the way the
// TextExpander and TypeIt4Me importers decide which reader to use.
enum class SniffedContent {
    PropertyList, // parses as one, or starts like a binary one
    PropertyListText, // UTF-8 text starting "<?xml" or "<plist" (after blanks)
    CommaSeparated, // UTF-8 text with a comma and a line feed
    TabSeparated, // UTF-8 text with a tab and a line feed, no comma
    Other,
};

SniffedContent sniffContent(const QByteArray &bytes);
