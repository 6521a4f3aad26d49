#pragma once

#include <QString>

#include <variant>

// Why an action that other programs run failed, with the sentence they show.
struct BusActionError
{
    enum class Kind {
        SnippetNotFound, // text: what was asked for
        ClipboardItemOutOfRange, // slot
        SnippetNotExpandable, // text: the snippet's abbreviation
        InvalidAbbreviation,
        EmptyContent,
        // The snippet is in the library but its file could not be written:
        // text is the file layer's sentence.
        SnippetNotSaved,
    };

    Kind kind;
    QString text;
    int slot = 0;

    static BusActionError snippetNotFound(const QString &asked) { return {Kind::SnippetNotFound, asked}; }
    static BusActionError clipboardItemOutOfRange(int slot) { return {Kind::ClipboardItemOutOfRange, {}, slot}; }
    static BusActionError snippetNotExpandable(const QString &abbreviation)
    {
        return {Kind::SnippetNotExpandable, abbreviation};
    }
    static BusActionError invalidAbbreviation() { return {Kind::InvalidAbbreviation, {}}; }
    static BusActionError emptyContent() { return {Kind::EmptyContent, {}}; }
    static BusActionError snippetNotSaved(const QString &why) { return {Kind::SnippetNotSaved, why}; }

    QString description() const;
    // The case's name as D-Bus errors carry it: "SnippetNotFound", ...
    QString caseName() const;

    bool operator==(const BusActionError &) const = default;
};

// An action's value, or why it failed.
template <typename T> using BusActionResult = std::variant<T, BusActionError>;
