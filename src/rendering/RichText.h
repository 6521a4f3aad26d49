#pragma once

#include <QRgb>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// The character attributes a rich-text snippet keeps. Families are the names
// the document asks for, not the fonts the desktop resolves them to; sizes
// are whole half points, the unit RTF stores.
struct RichTextAttributes
{
    static constexpr int defaultHalfPoints = 28;

    // Empty names no family: the text takes the receiving document's font.
    QString family = QStringLiteral("sans-serif");
    // 0 names no size: the text takes the receiving document's size.
    int halfPoints = defaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // No value is the reader's automatic colour (black on the editor's page)
    // and, for the background, no highlight at all.
    std::optional<QRgb> foreground;
    std::optional<QRgb> background;
    // The target of a link, or empty for no link.
    QString link;

    double pointSize() const { return halfPoints / 2.0; }

    friend bool operator==(const RichTextAttributes &, const RichTextAttributes &) = default;
};

struct RichTextRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    RichTextAttributes attributes;

    friend bool operator==(const RichTextRun &, const RichTextRun &) = default;
};

// A rich-text document: text with attribute runs, a plain value that compares
// by content and may cross threads. Paragraphs end with "\n". The runs cover
// the text without gaps and neighbouring runs never carry equal attributes,
// so two documents that look the same compare equal however they were built.
class RichText
{
public:
    RichText() = default;
    RichText(QStringView text, const RichTextAttributes &attributes);

    const QString &text() const { return m_text; }
    const std::vector<RichTextRun> &runs() const { return m_runs; }
    bool isEmpty() const { return m_text.isEmpty(); }

    void append(QStringView text, const RichTextAttributes &attributes);
    void append(const RichText &other);
    // Removes the last `count` UTF-16 units.
    void chop(qsizetype count);

    // The document as an editor holds it: every line end ("\r\n", "\r",
    // U+2029) a "\n", and no object or frame marks (images are refused).
    RichText normalized() const;

    friend bool operator==(const RichText &, const RichText &) = default;

private:
    QString m_text;
    std::vector<RichTextRun> m_runs;
};
