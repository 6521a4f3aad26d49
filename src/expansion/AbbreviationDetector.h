#pragma once

#include "expansion/KeyboardMonitor.h"
#include "expansion/RegexMatchCache.h"
#include "expansion/TypedBuffer.h"
#include "model/Snippet.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class AccessibilityService;
class SettingsStore;
class SnippetCache;
class SnippetStore;
class Workspace;

// Decides, keystroke by keystroke, whether the user has just typed the
// abbreviation of a snippet. Keeps the last 100 typed characters (grapheme
// clusters) and after each keystroke looks at the end of them, in order, for
// typed arguments ("greet<Ann<"), an immediate abbreviation, a delimiter
// abbreviation followed by its delimiter, and a regular expression. An
// immediate match may be held for a moment while a longer abbreviation could
// still follow (delayAmbiguousExpansions).
//
// Nothing expands in the program's own windows (the editor, Quick Create,
// search fields, panels): keys typed there are not kept.
//
// Typed text never leaves the detector except through its callbacks: it is
// never logged (terminal passwords pass through it).
//
// Lives on the main thread; every member is called there.
class AbbreviationDetector final : public QObject
{
    Q_OBJECT

public:
    struct Collaborators
    {
        SnippetStore &store;
        SettingsStore &settings;
        AccessibilityService &accessibility;
        // The frontmost application's process, for the focus guard.
        Workspace &workspace;
        SnippetCache &cache;
    };

    // (snippet, the typed text the expansion replaces, typed arguments or
    // regular-expression captures, the delimiter typed after that text when
    // the match ended before it: " ", ",", "\n" for Return…; else empty)
    using DetectedCallback
        = std::function<void(const Snippet &, const QString &, const QStringList &, const QString &)>;
    // (snippet, held abbreviation, the text typed after it that released it)
    using FlushedCallback = std::function<void(const Snippet &, const QString &, const QString &)>;

    static constexpr qsizetype maxBufferLength = 100;
    static constexpr qsizetype minRegexMatchLength = 3;
    static constexpr std::chrono::milliseconds defaultPrefixCollisionDelay {250};
    // A runaway pattern is abandoned after about this long; ICU counts steps
    // of its engine, each a fraction of a millisecond here.
    static constexpr IcuRegex::MatchLimits regexLimits {10, 1024 * 1024};

    explicit AbbreviationDetector(Collaborators collaborators,
        std::chrono::milliseconds prefixCollisionDelay = defaultPrefixCollisionDelay, QObject *parent = nullptr);

    // The instance the application wires at start.
    static AbbreviationDetector &shared();
    static void setShared(AbbreviationDetector *detector);

    void setOnAbbreviationDetected(DetectedCallback callback) { m_onDetected = std::move(callback); }
    void setOnPendingExpansionFlushed(FlushedCallback callback) { m_onFlushed = std::move(callback); }
    // True when an ambiguity delay starts, false when it ends.
    void setOnPendingExpansionChanged(std::function<void(bool)> callback) { m_onPendingChanged = std::move(callback); }
    // Called when an ambiguity delay is up, before it expands: hands over the
    // keys and clicks the user made before then that the process has not
    // read yet, so that they still end or continue the delay.
    void setOnAmbiguityDelayExpiring(std::function<void()> callback)
    {
        m_onAmbiguityDelayExpiring = std::move(callback);
    }

    void handleTypedText(const QString &text);
    void handleSpecialKey(KeyboardMonitor::SpecialKey key);
    // The bundle identifier of the frontmost application; drops a delayed match.
    void updateCurrentApp(const std::optional<QString> &bundleId);
    // Ends an ambiguity delay without expanding; the buffer stays.
    void cancelPendingExpansion();
    void clearBuffer() { m_buffer.clear(); }

    QString typedBuffer() const { return m_buffer.text().toString(); }
    bool hasPendingExpansion() const { return m_pending.has_value(); }

    // Compiles the patterns of the enabled regular-expression snippets in the
    // background; never replaces an expression already cached.
    void prewarmRegexCache(const QList<Snippet> &snippets);
    const RegexMatchCache &regexCache() const { return m_regexCache; }

private:
    struct PendingExpansion
    {
        Snippet snippet;
        QString abbreviation;
        std::optional<quint64> focusIdentity;
    };
    struct RegexMatch
    {
        QString matched;
        QStringList captures;
    };
    // The buffer split into characters, with their UTF-16 starts.
    struct Characters;

    // Whether one of the program's own windows is the active one.
    bool isOwnWindowFocused() const;
    // Ends an ambiguity delay and empties the buffer.
    void forgetTyping();
    // Whether typing goes into a password field or a field that cannot be
    // seen; the latter is told once per window, unless a keyboard grab is
    // the reason, which the debug log tells once per grab. Not while the
    // field of a window that just came forward is still being searched for.
    bool isTypingRefused();
    // The delimiter is the keystroke's text when it is one, else empty.
    void evaluateBuffer(const QString &delimiter);
    bool matchInlineInvocation(const Characters &characters, const QString &delimiter);
    // The closing form takes no delimiter.
    bool matchInlineAt(const Characters &characters, qsizetype end, qsizetype opening, const QString &delimiter);
    bool matchExact(const Characters &characters, qsizetype end, TriggerMode trigger, const QString &delimiter = {});
    bool matchRegularExpressions(const Characters &characters, const QString &delimiter);
    std::optional<RegexMatch> matchRegex(const Snippet &snippet, const Characters &characters, bool endsWithDelimiter,
        const EffectiveTriggerSettings &settings);

    EffectiveTriggerSettings effectiveSettings(const Snippet &snippet) const;
    bool isAllowedInCurrentApp(const Snippet &snippet) const;
    static bool isWordBoundary(const Characters &characters, qsizetype index);
    int parameterSlots(const Snippet &snippet) const;
    void acceptMatch(
        const Snippet &snippet, const QString &typed, const QStringList &arguments, const QString &delimiter = {});

    // The ambiguity delay.
    void schedulePendingExpansion(const Snippet &snippet, const QString &abbreviation);
    bool hasLongerCandidate(
        const QString &abbreviation, const std::optional<QString> &typedSoFar, const Snippet &matched) const;
    bool canContinuePendingExpansion(const PendingExpansion &pending, const QString &text) const;
    std::optional<PendingExpansion> takePendingExpansion();
    void flushPendingExpansion(const QString &delimiter = {});
    void expireAmbiguityDelay();
    std::optional<quint64> focusIdentity() const;

    Collaborators m_collaborators;
    std::chrono::milliseconds m_prefixCollisionDelay;
    TypedBuffer m_buffer {maxBufferLength};
    std::optional<QString> m_currentAppBundleId;
    std::optional<PendingExpansion> m_pending;
    QTimer m_ambiguityDelay;
    RegexMatchCache m_regexCache;
    DetectedCallback m_onDetected;
    FlushedCallback m_onFlushed;
    std::function<void(bool)> m_onPendingChanged;
    std::function<void()> m_onAmbiguityDelayExpiring;
    bool m_isGrabRefusalTold = false;
};
