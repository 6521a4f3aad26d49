#include "rendering/CodeLanguage.h"

#include "base/IcuRegex.h"
#include "base/IcuString.h"
#include "base/UnicodeText.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace {

struct LanguageInfo
{
    QStringView rawValue;
    QStringView displayName;
    // Further words, lower case, that resolve to the language.
    std::vector<QStringView> aliases;
};

// Indexed by CodeLanguage::Value.
const std::array<LanguageInfo, 20> &languageTable()
{
    static const std::array<LanguageInfo, 20> table = {{
        {u"auto", u"Auto-Detect", {u"", u"autodetect", u"auto-detect"}},
        {u"swift", u"Swift", {}},
        {u"javascript", u"JavaScript", {u"js", u"jsx", u"node", u"mjs"}},
        {u"typescript", u"TypeScript", {u"ts", u"tsx"}},
        {u"python", u"Python", {u"py", u"python3"}},
        {u"bash", u"Shell / Bash", {u"sh", u"zsh", u"shell", u"fish"}},
        {u"json", u"JSON", {}},
        {u"html", u"HTML / XML", {u"xml", u"svg"}},
        {u"css", u"CSS", {}},
        {u"sql", u"SQL", {}},
        {u"go", u"Go", {u"golang"}},
        {u"rust", u"Rust", {u"rs"}},
        {u"c", u"C / C++", {u"c++", u"cpp", u"cxx", u"h", u"hpp", u"objc", u"objective-c"}},
        {u"java", u"Java", {}},
        {u"kotlin", u"Kotlin", {u"kt", u"kts"}},
        {u"csharp", u"C#", {u"cs", u"c#", u"dotnet"}},
        {u"ruby", u"Ruby", {u"rb"}},
        {u"php", u"PHP", {}},
        {u"yaml", u"YAML", {u"yml"}},
        {u"plain", u"Plain Code", {u"text", u"txt", u"plaintext"}},
    }};
    return table;
}

constexpr std::array<CodeLanguage, 20> allLanguages = {
    CodeLanguage::Auto,
    CodeLanguage::Swift,
    CodeLanguage::JavaScript,
    CodeLanguage::TypeScript,
    CodeLanguage::Python,
    CodeLanguage::Bash,
    CodeLanguage::Json,
    CodeLanguage::Html,
    CodeLanguage::Css,
    CodeLanguage::Sql,
    CodeLanguage::Go,
    CodeLanguage::Rust,
    CodeLanguage::C,
    CodeLanguage::Java,
    CodeLanguage::Kotlin,
    CodeLanguage::CSharp,
    CodeLanguage::Ruby,
    CodeLanguage::Php,
    CodeLanguage::Yaml,
    CodeLanguage::Plain,
};

// The expressions of the detection tests, compiled on first use.
struct DetectionPatterns
{
    using Pattern = std::unique_ptr<const icu::RegexPattern>;

    Pattern sqlQuery = IcuRegex::compile(uR"(\bSELECT\b[\s\S]*\bFROM\b)", UREGEX_CASE_INSENSITIVE);
    Pattern rustFunction = IcuRegex::compile(uR"(\bfn\s+[a-zA-Z_])");
    Pattern goPackage = IcuRegex::compile(uR"(\bpackage\s+[a-zA-Z_])");
    Pattern goFuncWord = IcuRegex::compile(uR"(\bfunc\b)");
    Pattern kotlinFunction = IcuRegex::compile(uR"(\bfun\s+[a-zA-Z_])");
    Pattern swiftFunction = IcuRegex::compile(uR"(\bfunc\s+[a-zA-Z_])");
    Pattern pythonDefinition = IcuRegex::compile(uR"(\bdef\s+[a-zA-Z_].*:)");
    Pattern rubyDefinition = IcuRegex::compile(uR"(\bdef\s+[a-zA-Z_])");
    Pattern rubyEnd = IcuRegex::compile(uR"(\bend\b)");
    Pattern scriptMarker = IcuRegex::compile(uR"(\b(?:const|function)\b|=>)");
    Pattern typeScriptMarker = IcuRegex::compile(uR"(\binterface\s+[A-Z]|:\s*(?:string|number|boolean)\b)");

    static const DetectionPatterns &shared()
    {
        static const DetectionPatterns patterns;
        return patterns;
    }
};

bool matches(const DetectionPatterns::Pattern &pattern, const icu::UnicodeString &text)
{
    return pattern && IcuRegex::containsMatch(*pattern, text);
}

bool containsAny(QStringView text, std::initializer_list<const char16_t *> needles)
{
    for (const char16_t *needle : needles) {
        if (text.contains(QStringView(needle)))
            return true;
    }
    return false;
}

bool startsWithAny(QStringView text, std::initializer_list<const char16_t *> prefixes)
{
    for (const char16_t *prefix : prefixes) {
        if (text.startsWith(QStringView(prefix)))
            return true;
    }
    return false;
}

bool looksLikeJson(QStringView code)
{
    const bool bracketed
        = (code.startsWith(u'{') && code.endsWith(u'}')) || (code.startsWith(u'[') && code.endsWith(u']'));
    return bracketed && code.contains(u"\":");
}

} // namespace

std::span<const CodeLanguage> CodeLanguage::allCases()
{
    return allLanguages;
}

QString CodeLanguage::rawValue() const
{
    return languageTable()[m_value].rawValue.toString();
}

QString CodeLanguage::displayName() const
{
    return languageTable()[m_value].displayName.toString();
}

std::optional<CodeLanguage> CodeLanguage::fromRawValue(QStringView rawValue)
{
    for (CodeLanguage language : allLanguages) {
        if (rawValue == languageTable()[language].rawValue)
            return language;
    }
    return std::nullopt;
}

CodeLanguage CodeLanguage::fromAlias(std::optional<QStringView> word)
{
    if (!word)
        return Auto;
    const QString key = UnicodeText::toLower(UnicodeText::trimmedWhitespace(*word));
    for (CodeLanguage language : allLanguages) {
        for (QStringView alias : languageTable()[language].aliases) {
            if (key == alias)
                return language;
        }
    }
    return fromRawValue(key).value_or(Plain);
}

// The tests run in a fixed order and the first that holds decides; several
// only make sense after the earlier ones failed (JavaScript after Swift's
// func, Ruby after Python's "def ...:").
CodeLanguage CodeLanguage::forCode(QStringView code, std::optional<QStringView> word)
{
    const CodeLanguage named = fromAlias(word);
    return named == Auto ? detect(code) : named;
}

CodeLanguage CodeLanguage::detect(QStringView code)
{
    const QString trimmed = UnicodeText::trimmedWhitespace(code);
    if (trimmed.isEmpty())
        return Plain;
    const icu::UnicodeString text = icuAlias(trimmed);
    const DetectionPatterns &patterns = DetectionPatterns::shared();

    if (looksLikeJson(trimmed))
        return Json;
    if (startsWithAny(trimmed, {u"<!DOCTYPE", u"<html", u"<?xml", u"<div", u"<svg"}))
        return Html;
    if (trimmed.contains(u"<?php"))
        return Php;
    if (startsWithAny(trimmed, {u"#!/bin/", u"#!/usr/bin/env bash", u"#!/usr/bin/env zsh", u"#!/usr/bin/env sh"}))
        return Bash;
    if (matches(patterns.sqlQuery, text))
        return Sql;
    if (matches(patterns.rustFunction, text) && containsAny(trimmed, {u"let mut", u"println!", u"impl ", u"::"}))
        return Rust;
    if (matches(patterns.goPackage, text) && matches(patterns.goFuncWord, text))
        return Go;
    if (matches(patterns.kotlinFunction, text) && containsAny(trimmed, {u"val ", u"var "}))
        return Kotlin;
    if (matches(patterns.swiftFunction, text) || containsAny(trimmed, {u"@MainActor", u"guard let", u"import SwiftUI"}))
        return Swift;
    if (matches(patterns.pythonDefinition, text))
        return Python;
    if (matches(patterns.rubyDefinition, text) && matches(patterns.rubyEnd, text))
        return Ruby;
    if (matches(patterns.scriptMarker, text))
        return matches(patterns.typeScriptMarker, text) ? TypeScript : JavaScript;
    return Swift;
}

CodeLanguage nlohmann::adl_serializer<CodeLanguage>::from_json(const json &json)
{
    if (!json.is_string())
        throw JsonDecodeError("code language: expected a string, found " + JsonText::typeName(json));
    const QString text = QString::fromStdString(json.get<std::string>());
    if (const std::optional<CodeLanguage> language = CodeLanguage::fromRawValue(text))
        return *language;
    throw JsonDecodeError("unknown code language \"" + json.get<std::string>() + "\"");
}
