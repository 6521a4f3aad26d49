#include "expansion/AbbreviationDetector.h"

#include "base/KeyPath.h"
#include "base/Logging.h"
#include "expansion/AbbreviationDetector_p.h"
#include "expansion/AccessibilityService.h"
#include "expansion/SnippetCache.h"
#include "macros/InlineParameterParser.h"
#include "platform/Workspace.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <array>
#include <string_view>
#include <utility>

namespace {
VERBATIX_LOGGING_CATEGORY(lcEngine, "ExpansionEngine")

QPointer<AbbreviationDetector> sharedDetector;

// A keystroke ends with a delimiter when its whole text is one of these.
constexpr std::u16string_view delimiterCharacters
    = u" \t\n\r.,!?;:()[]{}\u201C\u201D\u2018\u2019\u2014\u2013\u00A0\u2028\u2029";

// Every key asks: an ASCII key, as most are, is answered by a table made
// from the list, any other by the list.
bool isDelimiter(QChar character)
{
    static constexpr std::array<bool, 128> asciiDelimiters = [] {
        std::array<bool, 128> table {};
        for (const char16_t unit : delimiterCharacters) {
            if (unit < table.size())
                table[unit] = true;
        }
        return table;
    }();
    const char16_t unit = character.unicode();
    return unit < asciiDelimiters.size() ? asciiDelimiters[unit]
                                         : delimiterCharacters.find(unit) != std::u16string_view::npos;
}

bool isLetterOrNumber(QStringView character)
{
    if (character.isEmpty())
        return false;
    const char32_t codePoint = character.size() > 1 && character[0].isHighSurrogate()
        ? QChar::surrogateToUcs4(character[0], character[1])
        : character[0].unicode();
    return QChar::isLetterOrNumber(codePoint);
}

} // namespace

AbbreviationDetector::AbbreviationDetector(
    Collaborators collaborators, std::chrono::milliseconds prefixCollisionDelay, QObject *parent)
    : QObject(parent)
    , m_collaborators(collaborators)
    , m_prefixCollisionDelay(prefixCollisionDelay)
{
    m_ambiguityDelay.setSingleShot(true);
    connect(&m_ambiguityDelay, &QTimer::timeout, this, &AbbreviationDetector::expireAmbiguityDelay);
    // What was typed elsewhere must not combine with keys typed after a visit
    // to our windows, nor with keys typed into another of their fields.
    connect(&m_collaborators.workspace, &Workspace::frontmostApplicationChanged, this, [this] {
        if (isOwnWindowFocused())
            forgetTyping();
    });
    // Qt's focus leaves our windows only some time after the keyboard did:
    // only a focus that arrives in them counts.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::focusObjectChanged, this, [this](QObject *focused) {
            if (focused)
                forgetTyping();
        });
    }
}

AbbreviationDetector &AbbreviationDetector::shared()
{
    Q_ASSERT_X(sharedDetector, "AbbreviationDetector::shared", "the application has not wired the detector");
    return *sharedDetector;
}

void AbbreviationDetector::setShared(AbbreviationDetector *detector)
{
    sharedDetector = detector;
}

VERBATIX_KEY_PATH void AbbreviationDetector::handleTypedText(const QString &text)
{
    if (isOwnWindowFocused()) {
        forgetTyping();
        return;
    }
    if (m_pending) {
        if (!canContinuePendingExpansion(*m_pending, text)) {
            flushPendingExpansion(text);
            return;
        }
        cancelPendingExpansion();
    }
    if (!m_collaborators.settings.settings().expandInPasswordFields && isTypingRefused()) {
        forgetTyping();
        return;
    }
    m_buffer.append(text);
    evaluateBuffer(text.size() == 1 && isDelimiter(text.front()) ? text : QString());
}

VERBATIX_KEY_PATH bool AbbreviationDetector::isOwnWindowFocused() const
{
    return m_collaborators.workspace.isOwnApplicationFrontmost();
}

void AbbreviationDetector::forgetTyping()
{
    cancelPendingExpansion();
    m_buffer.clear();
}

VERBATIX_KEY_PATH bool AbbreviationDetector::isTypingRefused()
{
    const Workspace &workspace = m_collaborators.workspace;
    if (!workspace.isKeyboardGrabbed())
        m_isGrabRefusalTold = false;
    // Most keys go where the last one went.
    if (m_collaborators.accessibility.isKnownToTypeIntoField(workspace))
        return false;
    const AccessibilityService::TypingFocus focus = m_collaborators.accessibility.typingFocus(workspace);
    // A window that just came forward may publish its field a moment after
    // the first keys: they are kept, and an abbreviation among them is
    // decided on once the field is found or given up.
    if (focus.isBeingSearched)
        return false;
    const bool isUnreadable = focus.kind == AccessibilityService::TypingFocus::Kind::Unreadable;
    if (isUnreadable && !workspace.isKeyboardGrabbed() && workspace.frontmostApplication())
        m_collaborators.accessibility.noteUnreadableRefusal(*workspace.frontmostApplication());
    // A grab is an open menu as often as a prompt: not worth a word, only a
    // debug line once per grab, and never the keys (it may be a password
    // prompt's).
    else if (isUnreadable && workspace.isKeyboardGrabbed() && !std::exchange(m_isGrabRefusalTold, true))
        qCDebug(lcEngine) << "keys are not taken while another program holds the keyboard";
    return focus.isGuarded();
}

VERBATIX_KEY_PATH void AbbreviationDetector::handleSpecialKey(KeyboardMonitor::SpecialKey key)
{
    using SpecialKey = KeyboardMonitor::SpecialKey;
    if (isOwnWindowFocused()) {
        forgetTyping();
        return;
    }
    const QString space = QStringLiteral(" ");
    switch (key) {
    case SpecialKey::space:
        if (m_pending && !canContinuePendingExpansion(*m_pending, space)) {
            flushPendingExpansion(space);
            return;
        }
        cancelPendingExpansion();
        m_buffer.append(space);
        evaluateBuffer(space);
        return;
    case SpecialKey::returnKey:
        // Return expands a delimiter abbreviation; whatever follows starts
        // on a new line.
        cancelPendingExpansion();
        m_buffer.append(space);
        evaluateBuffer(QStringLiteral("\n"));
        cancelPendingExpansion();
        m_buffer.clear();
        return;
    case SpecialKey::backspace:
        cancelPendingExpansion();
        m_buffer.chopCharacter();
        return;
    case SpecialKey::tab:
    case SpecialKey::deleteKey:
    case SpecialKey::escape:
    case SpecialKey::arrowLeft:
    case SpecialKey::arrowRight:
    case SpecialKey::arrowUp:
    case SpecialKey::arrowDown:
        cancelPendingExpansion();
        m_buffer.clear();
        return;
    }
}

void AbbreviationDetector::updateCurrentApp(const std::optional<QString> &bundleId)
{
    cancelPendingExpansion();
    m_currentAppBundleId = bundleId;
}

// The first stage that accepts a candidate, or refuses it, ends the
// evaluation.
VERBATIX_KEY_PATH void AbbreviationDetector::evaluateBuffer(const QString &delimiter)
{
    const Characters characters(m_buffer.text(), m_buffer.isOneUnitEach());
    if (matchInlineInvocation(characters, delimiter))
        return;
    if (matchExact(characters, characters.size(), TriggerMode::Immediate))
        return;
    if (!delimiter.isEmpty() && characters.size() >= 2
        && matchExact(characters, characters.size() - 1, TriggerMode::Delimiter, delimiter))
        return;
    matchRegularExpressions(characters, delimiter);
}

// An abbreviation ending at `end`, longest first; within one length the exact
// letter case before the case-insensitive index.
VERBATIX_KEY_PATH bool AbbreviationDetector::matchExact(
    const Characters &characters, qsizetype end, TriggerMode trigger, const QString &delimiter)
{
    SnippetCache &cache = m_collaborators.cache;
    const auto qualifies = [&](const Snippet &snippet, bool exactCase) {
        if (!isAllowedInCurrentApp(snippet))
            return false;
        const EffectiveTriggerSettings settings = effectiveSettings(snippet);
        return settings.triggerMode == trigger && (exactCase || settings.caseSensitivity != CaseSensitivity::Sensitive);
    };
    // Most keys end in a character that ends no abbreviation; the others
    // are looked up only at the lengths and first characters of the keys
    // that end as they do, and, in prose, seldom even once.
    const SnippetCache::KeysEnding ending
        = end < 1 ? SnippetCache::KeysEnding() : cache.keysEndingIn(characters.text[characters.start(end) - 1]);
    const auto mayBeKey = [&](qsizetype length) {
        const qsizetype start = end - length;
        return ending.mayHaveLength(length) && ending.mayStartWith(characters.at(start))
            && isWordBoundary(characters, start);
    };
    qsizetype longest = qMin<qsizetype>(ending.longestLength(), end);
    while (longest > 0 && !mayBeKey(longest))
        --longest;
    if (longest == 0)
        return false;
    // Only the text the longest candidate spans is normalised.
    const SnippetCacheTables::TypedKeys keys(characters.range(end - longest, end));
    for (qsizetype length = longest; length >= 1; --length) {
        const qsizetype start = end - length;
        if (!mayBeKey(length))
            continue;
        const qsizetype startIndex = characters.start(start) - characters.start(end - longest);
        // Iterated as const: a mutable iteration would copy the lists.
        const SnippetCache::CandidateMatches matches = cache.matchesOfKeys(keys, startIndex);
        std::optional<Snippet> found;
        for (const Snippet &snippet : matches.exact) {
            if (qualifies(snippet, true)) {
                found = snippet;
                break;
            }
        }
        if (!found) {
            for (const Snippet &snippet : matches.caseInsensitive) {
                if (qualifies(snippet, false)) {
                    found = snippet;
                    break;
                }
            }
        }
        if (!found)
            continue;
        const QString typed = characters.range(start, end).toString();
        if (trigger == TriggerMode::Immediate)
            schedulePendingExpansion(*found, typed);
        else
            acceptMatch(*found, typed, {}, delimiter);
        return true;
    }
    return false;
}

EffectiveTriggerSettings AbbreviationDetector::effectiveSettings(const Snippet &snippet) const
{
    const AppSettings &settings = m_collaborators.settings.settings();
    return m_collaborators.store.effectiveTriggerSettings(
        snippet, settings.defaultTriggerMode, settings.defaultCaseSensitivity);
}

bool AbbreviationDetector::isAllowedInCurrentApp(const Snippet &snippet) const
{
    return passesAppFilter(snippet, m_currentAppBundleId);
}

// A candidate may start the buffer, start with a character that is no letter
// or number (";sig" after a word), or follow one that is none.
bool AbbreviationDetector::isWordBoundary(const Characters &characters, qsizetype index)
{
    return index == 0 || !isLetterOrNumber(characters.at(index)) || !isLetterOrNumber(characters.at(index - 1));
}

int AbbreviationDetector::parameterSlots(const Snippet &snippet) const
{
    const SnippetStore &store = m_collaborators.store;
    QSet<QString> names;
    return InlineParameterParser::countParameterSlots(
        snippet.content, [&store](const QString &abbreviation) { return store.enabledSnippet(abbreviation); }, {}, 0,
        names);
}

// A snippet that may not expand (disabled itself or through any of its
// groups) ends the evaluation too, with the buffer emptied.
void AbbreviationDetector::acceptMatch(
    const Snippet &snippet, const QString &typed, const QStringList &arguments, const QString &delimiter)
{
    cancelPendingExpansion();
    m_buffer.clear();
    if (!m_collaborators.store.isActive(snippet))
        return;
    if (m_onDetected)
        m_onDetected(snippet, typed, arguments, delimiter);
}
