#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One entry of a match's "vars" list (or of the file's "global_vars"), or
// one field of a form's "form_fields", as far as the macro conversion uses it.
struct EspansoVariable
{
    QString name;
    QString type;
    std::optional<QString> format;
    std::optional<QString> echo;
    QStringList values; // what a choice or random pick inserts, as written
    std::optional<QString> defaultValue = std::nullopt;
    bool multiline = false;

    bool operator==(const EspansoVariable &) const = default;
};

// The variables a match sees: its own over the file's global ones. Every
// match shares the one table of global variables instead of copying it, so
// a file with many of both stays as small as it is written.
class EspansoVariables
{
public:
    using Table = QHash<QString, EspansoVariable>;

    EspansoVariables() = default;
    EspansoVariables(Table own, std::shared_ptr<const Table> shared = nullptr)
        : m_own(std::move(own))
        , m_shared(std::move(shared))
    { }

    // A variable of this name, the match's own first; null when neither has one.
    const EspansoVariable *find(const QString &name) const
    {
        if (const auto own = m_own.constFind(name); own != m_own.constEnd())
            return &*own;
        if (!m_shared)
            return nullptr;
        const auto shared = m_shared->constFind(name);
        return shared == m_shared->constEnd() ? nullptr : &*shared;
    }

    // A later variable of the same name replaces the earlier one.
    void insert(const EspansoVariable &variable) { m_own.insert(variable.name, variable); }
    qsizetype ownCount() const { return m_own.size(); }

    bool operator==(const EspansoVariables &other) const
    {
        return m_own == other.m_own
            && (m_shared == other.m_shared || (m_shared && other.m_shared && *m_shared == *other.m_shared));
    }

private:
    Table m_own;
    std::shared_ptr<const Table> m_shared;
};

// One item of an Espanso match list, before the importer judges it.
struct RawEspansoMatch
{
    QStringList triggers; // empty texts never added
    std::optional<QString> replace; // the "form" text for a form
    std::optional<QString> label;
    EspansoVariables variables;
    std::optional<QString> regex = std::nullopt;
    bool isForm = false;
    EspansoVariables::Table formFields = {};

    bool operator==(const RawEspansoMatch &) const = default;
};
