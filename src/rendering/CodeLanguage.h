#pragma once

#include "base/Json.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>

// The languages the syntax highlighter knows. A snippet names its language in
// a free-form word; `fromAlias` resolves such a word and `detect` guesses the
// language of code whose word asks for automatic detection.
class CodeLanguage
{
public:
    // In the order of the editor's language picker.
    enum Value : std::uint8_t {
        Auto,
        Swift,
        JavaScript,
        TypeScript,
        Python,
        Bash,
        Json,
        Html,
        Css,
        Sql,
        Go,
        Rust,
        C,
        Java,
        Kotlin,
        CSharp,
        Ruby,
        Php,
        Yaml,
        Plain,
    };

    constexpr CodeLanguage(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }

    static std::span<const CodeLanguage> allCases();

    // The stored form, e.g. "csharp".
    QString rawValue() const;
    // The picker's name, e.g. "C#".
    QString displayName() const;

    // Exact, case-sensitive match of a raw value.
    static std::optional<CodeLanguage> fromRawValue(QStringView rawValue);
    // Resolves any word: no word or an auto word gives Auto, an unknown word
    // gives Plain.
    static CodeLanguage fromAlias(std::optional<QStringView> word);
    // Never Auto; Plain only for code that is empty after trimming.
    static CodeLanguage detect(QStringView code);
    // The language `word` names, detected from `code` where the word asks
    // for detection; never Auto.
    static CodeLanguage forCode(QStringView code, std::optional<QStringView> word);

private:
    Value m_value;
};

// JSON holds the raw value; reading throws JsonDecodeError for any other text.
template <> struct nlohmann::adl_serializer<CodeLanguage>
{
    static void to_json(json &json, const CodeLanguage &language) { json = language.rawValue(); }
    static CodeLanguage from_json(const json &json);
};
