#pragma once

#include "base/Json.h"
#include "model/KeyboardShortcut.h"
#include "model/SnippetEnums.h"

#include <QString>

enum class ExpansionSound { None, Click, Pop, Typewriter };

enum class NotificationStyle { None, Subtle, Popup };

// Which language model answers AI macros.
enum class AIProvider { AppleIntelligenceWithOllamaFallback, AppleIntelligence, Ollama, Disabled };

template<>
struct RawEnumCases<ExpansionSound>
{
    static constexpr std::array cases{
        RawCase{ExpansionSound::None, "none"},
        RawCase{ExpansionSound::Click, "click"},
        RawCase{ExpansionSound::Pop, "pop"},
        RawCase{ExpansionSound::Typewriter, "typewriter"},
    };
};

template<>
struct RawEnumCases<NotificationStyle>
{
    static constexpr std::array cases{
        RawCase{NotificationStyle::None, "none"},
        RawCase{NotificationStyle::Subtle, "subtle"},
        RawCase{NotificationStyle::Popup, "popup"},
    };
};

template<>
struct RawEnumCases<AIProvider>
{
    static constexpr std::array cases{
        RawCase{AIProvider::AppleIntelligenceWithOllamaFallback, "appleIntelligenceWithOllamaFallback"},
        RawCase{AIProvider::AppleIntelligence, "appleIntelligence"},
        RawCase{AIProvider::Ollama, "ollama"},
        RawCase{AIProvider::Disabled, "disabled"},
    };
};

// Every user preference; a default-constructed record holds the defaults.
struct AppSettings
{
    bool launchAtLogin = false;
    bool showInMenuBar = true;
    bool showInDock = false;
    KeyboardShortcut globalSearchShortcut; // Super+Shift+T
    ExpansionSound expansionSound = ExpansionSound::None;
    NotificationStyle notificationStyle = NotificationStyle::Subtle;
    TriggerMode defaultTriggerMode = TriggerMode::Delimiter;
    CaseSensitivity defaultCaseSensitivity = CaseSensitivity::Auto;
    bool expandInPasswordFields = false;
    bool syncEnabled = false;
    bool debugLoggingEnabled = false;
    bool allowSystemWritingTools = false;
    AIProvider aiProvider = AIProvider::AppleIntelligenceWithOllamaFallback;
    QString ollamaEndpoint = QStringLiteral("http://127.0.0.1:11434");
    QString ollamaModel = QStringLiteral("llama3.2");
    bool smartCaseEnabled = false;
    bool delayAmbiguousExpansions = false;
    bool allowURLSchemeExpansion = false;

    // The tray item and the taskbar entry must never both be hidden, or the
    // program could not be reached; hiding both brings the tray item back.
    void ensureReachable();

    bool operator==(const AppSettings &) const = default;
};

// Writes all 18 keys, defaults included, exactly as held (no reachability fix).
void to_json(Json &json, const AppSettings &settings);

// A missing or null key keeps its default and unknown keys are ignored, but a
// present value of the wrong type, an unknown enumeration text or a shortcut
// without "key" or "modifiers" fails the whole read. The result is always
// reachable (see ensureReachable).
void from_json(const Json &json, AppSettings &settings);
