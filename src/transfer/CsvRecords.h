#pragma once

#include <QList>
#include <QStringList>
#include <QStringView>

// Comma-separated text as the importers read it and the export writes it.
namespace CsvRecords {

// Splits text into records of fields. Quotes may open mid-field, "" inside
// quotes is one quote, CR, LF and CR LF end a record outside quotes, fields
// are never trimmed, and a text that ends inside quotes keeps what was read.
// Throws the ImportError size refusals for a text longer than the import's
// character limit and for more fields than its value limit.
QList<QStringList> parse(QStringView text);

// A field as the export writes it: a leading "=", "+", "-" or "@" (after
// white space) gets an apostrophe so spreadsheets do not run it as a
// formula, and so does one already led by apostrophes, so that the import
// can take exactly one away; quotes are doubled; a field holding a comma,
// quote, CR or LF is quoted.
QString escapeField(QStringView field);

// A field read back without the apostrophe that escapeField's formula guard
// added.
QString unguardedField(const QString &field);

} // namespace CsvRecords
