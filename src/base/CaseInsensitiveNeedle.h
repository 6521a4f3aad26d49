#pragma once

#include <QString>
#include <QStringView>

#include <array>

// A text with its case fold, for texts searched again and again.
class FoldedText final
{
public:
    // Stands for `text` from now on; folds only a text that is not plain
    // ASCII, and only when it differs from the one it stood for.
    void assign(const QString &text);

    const QString &text() const { return m_text; }
    bool isAscii() const { return m_isAscii; }
    // The fold in NFC; empty for plain ASCII.
    const QString &fold() const { return m_fold; }

private:
    QString m_text;
    QString m_fold;
    bool m_isAscii = true;
};

// Case-insensitive substring search of canonical texts, one query against
// many texts: a decomposed accent is the same letter as its precomposed
// form, so "cafe" does not find "cafe\u0301" any more than "caf\u00e9".
// Found means: the text's full Unicode case fold in NFC holds the query's.
//
// A plain ASCII text folds to its lower case, so it is searched as it is,
// skipping ahead by the query's last letters (Horspool); any other text is
// folded with ICU first, or handed in already folded.
class CaseInsensitiveNeedle final
{
public:
    explicit CaseInsensitiveNeedle(const QString &needle);

    bool isFoundIn(QStringView haystack) const;
    bool isFoundIn(const FoldedText &haystack) const;

private:
    bool isFoundInAscii(QStringView haystack) const;

    QString m_folded;
    // The fold is ASCII ("ß" folds to "ss"): only then can it be in an
    // ASCII text.
    bool m_isAsciiFold;
    // How far the search may move on when a window of the text ends in a
    // given (lower-case) ASCII character.
    std::array<qsizetype, 128> m_skip {};
};
