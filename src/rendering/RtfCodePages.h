#pragma once

#include <QByteArrayView>
#include <QString>

#include <map>
#include <memory>

struct UConverter;

// The 8-bit and double-byte code pages of \'hh bytes in RTF.
namespace RtfCodePages {

inline constexpr int windowsWestern = 1252;
inline constexpr int macRoman = 10000;

// The code page of a font's \fcharsetN, or 0 when the font uses the
// document's own (\ansicpg).
int forCharset(int charset);

// ICU converters by code page, opened on first use. An unknown code page
// decodes as Windows Western, the document default.
class Decoder
{
public:
    Decoder();
    ~Decoder();

    QString decode(QByteArrayView bytes, int codePage);

private:
    UConverter *converter(int codePage);

    struct Close
    {
        void operator()(UConverter *converter) const;
    };
    std::map<int, std::unique_ptr<UConverter, Close>> m_converters;
};

} // namespace RtfCodePages
