#pragma once

#include "rendering/RichText.h"

#include <QByteArrayView>
#include <QString>

#include <variant>

// Why a document could not be read, and where reading stopped.
struct RtfReadError
{
    qsizetype offset = 0;
    QString message;
};

// Reads RTF as LibreOffice, AbiWord, Word, the Mac and our own writer produce
// it into the attributes RichText carries. Everything else (paragraph layout,
// styles, pictures, objects, headers, document information) is skipped;
// characters in 8-bit code pages are decoded through ICU. Like word
// processors, the reader drops the paragraph mark that ends the document.
namespace RtfReader {

std::variant<RichText, RtfReadError> read(QByteArrayView rtf);

} // namespace RtfReader
