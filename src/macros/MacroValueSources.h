#pragma once

#include <QFuture>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class JavaScriptRunner;

// The outside world as macros see it: the clipboard, the selection in the
// focused application, the script service and the random source. Every text
// read here comes from outside the snippet, so it is handed back with the
// marker characters of evaluated text removed: a copied or selected text, or
// a script's output or error, can never open or close a section of the
// snippet.
//
// Used on the main thread.
class MacroValueSources final
{
public:
    // The plain text on the clipboard now, read off the main thread; empty
    // when there is none.
    using ClipboardText = std::function<QFuture<QString>()>;
    // 64 uniformly random bits per call.
    using RandomBits = std::function<quint64()>;
    // The selection in the element the user types into, in the frontmost
    // application only, never in a password field; none when it cannot be
    // read.
    using SelectedText = std::function<QCoro::Task<std::optional<QString>>()>;

    struct Collaborators
    {
        // Without one, the clipboard reads as empty: the program gives the
        // desktop's read, which does not wait for an owner that does not
        // answer as the toolkit's does.
        ClipboardText clipboardText = [] { return QtFuture::makeReadyFuture(QString()); };
        // Without one, no selection can be read.
        SelectedText selectedText;
        // Required for {{js:...}} macros.
        JavaScriptRunner *scriptRunner = nullptr;
        RandomBits randomBits = systemRandomBits;
    };

    explicit MacroValueSources(Collaborators collaborators);

    QCoro::Task<QString> readClipboardText() const;
    // The selected text, as the reader gives it; empty when it gives none.
    QCoro::Task<QString> readSelectedText() const;
    // The script's output, or "[JS Error: <description>]" when it failed.
    QCoro::Task<QString> runScriptMacro(QString code) const;

    // {{random}} between two bounds, both included, in either order; the
    // parser's inverted extreme pair gives "[invalid random range]".
    QString randomText(qint64 min, qint64 max) const;
    // One of the texts, each as likely; `options` is not empty.
    QString randomChoice(const QStringList &options) const;
    // Uniform in 0 ... bound - 1 without modulo bias (Lemire's multiply and
    // reject); bound must not be 0.
    quint64 randomBelow(quint64 bound) const;

    // A new random UUID in upper-case hexadecimal with hyphens.
    static QString newUuidText();

    static quint64 systemRandomBits();

private:
    Collaborators m_collaborators;
};
