#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// Which language model answers the prompts of AI macros. Stored in the
// settings by its raw text, the case name.
enum class AIProvider {
    // The on-device model, then the local model server when that fails.
    AppleIntelligenceWithOllamaFallback,
    AppleIntelligence,
    Ollama,
    Disabled,
};

namespace AIProviderText {

struct Case
{
    AIProvider provider;
    const char *raw;
};

inline constexpr std::array cases {
    Case {AIProvider::AppleIntelligenceWithOllamaFallback, "appleIntelligenceWithOllamaFallback"},
    Case {AIProvider::AppleIntelligence, "appleIntelligence"},
    Case {AIProvider::Ollama, "ollama"},
    Case {AIProvider::Disabled, "disabled"},
};

// Exact, case-sensitive; no value for any other text.
inline std::optional<AIProvider> fromRawValue(QStringView text)
{
    for (const Case &entry : cases) {
        if (text == QLatin1StringView(entry.raw))
            return entry.provider;
    }
    return std::nullopt;
}

} // namespace AIProviderText
