#pragma once

#include <QHash>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class DesktopSession;

// Runs the typing target (target/TypingTarget.cpp) on a test desktop and
// follows what it reports: its fields' texts, when each arrived, which
// field has the focus and what the pastes offered.
class TypingTarget
{
public:
    explicit TypingTarget(const DesktopSession &session);
    ~TypingTarget();
    TypingTarget(const TypingTarget &) = delete;
    TypingTarget &operator=(const TypingTarget &) = delete;

    // Empty when the target runs and is ready.
    const QString &startFailure() const { return m_startFailure; }
    quint64 windowId() const { return m_windowId; }
    qint64 processId() const { return m_process.processId(); }

    // Sends one command ("focus textField", "select editor 0 4") and waits
    // until it is done; false when it failed or took too long.
    bool command(const QString &line);
    // Replaces a field's text; the text may hold spaces.
    bool setText(const QString &field, const QString &text);
    // Focuses a field and waits until the target reports it focused.
    bool focus(const QString &field);
    // Puts the text on the clipboard, owned by the target.
    bool setClipboard(const QString &text);
    // The clipboard's text as the target reads it; none when it did not answer.
    std::optional<QString> clipboardText();
    // Where the field's centre is on the screen; none when the target did
    // not answer.
    std::optional<QPoint> centreOf(const QString &field);
    // Makes the family and point size the rich editor's document font.
    bool setRichEditorFont(const QString &family, int pointSize);
    // The fonts the rich editor's text is shown in, each as "<family> <size>
    // <colour>" ("default" where the text sets no colour); none when the
    // target did not answer.
    std::optional<QStringList> richEditorFonts();
    // Waits until the field's text is `text`.
    bool waitForText(const QString &field, const QString &text);
    QString text(const QString &field) const { return m_texts.value(field); }
    // The field that last reported the focus.
    const QString &focusedField() const { return m_focusedField; }
    // The formats the last paste into the rich editor offered, joined by ",".
    const QString &lastOffered() const { return m_lastOffered; }
    // The X11 key codes of the key presses the target received, in order.
    const QList<quint32> &keys() const { return m_keys; }
    // When the target reported the field's current text.
    std::chrono::steady_clock::time_point textChangedAt(const QString &field) const
    {
        return m_textChangedAt.value(field);
    }
    // When the target first reported the field holding `part`, from `since`
    // on (by the target's own clock); none when it has not.
    std::optional<std::chrono::steady_clock::time_point> firstShowing(
        const QString &field, const QString &part, std::chrono::steady_clock::time_point since) const;

private:
    void readReports();

    QProcess m_process;
    QString m_startFailure;
    quint64 m_windowId = 0;
    QHash<QString, QString> m_texts;
    QHash<QString, QPoint> m_centres;
    QHash<QString, std::chrono::steady_clock::time_point> m_textChangedAt;
    QHash<QString, QList<std::pair<std::chrono::steady_clock::time_point, QString>>> m_textHistory;
    QString m_focusedField;
    QString m_clipboard;
    QStringList m_richEditorFonts;
    QString m_lastOffered;
    QList<quint32> m_keys;
    QStringList m_done;
    QStringList m_errors;
};
