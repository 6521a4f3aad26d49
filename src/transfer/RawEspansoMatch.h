#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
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
    // Some value has a label of its own, which Espanso's list shows instead
    // of the value; a fill-in list can only show what it inserts.
    bool hasLabelsApart = false;
    std::optional<QString> defaultValue = std::nullopt;
    bool multiline = false;

    bool operator==(const EspansoVariable &) const = default;
};

// The variables a match sees: its own over the file's global ones. Every
// match shares the one table of global variables instead of copying it, and
// keeps its own few in a sorted list rather than a table of its own, so a
// file with many of both stays about as small as it is written.
class EspansoVariables
{
public:
    using Table = QHash<QString, EspansoVariable>;

    EspansoVariables() = default;
    // Of own variables sharing a name, the last one written counts.
    EspansoVariables(QList<EspansoVariable> own, std::shared_ptr<const Table> shared = nullptr)
        : m_own(std::move(own))
        , m_shared(std::move(shared))
    {
        std::stable_sort(m_own.begin(), m_own.end(), byName);
        const auto last = std::unique(m_own.rbegin(), m_own.rend(),
            [](const EspansoVariable &a, const EspansoVariable &b) { return a.name == b.name; });
        m_own.erase(m_own.begin(), last.base());
    }
    EspansoVariables(const Table &own)
        : EspansoVariables(QList<EspansoVariable>(own.cbegin(), own.cend()))
    { }

    // A variable of this name, the match's own first; null when neither has one.
    const EspansoVariable *find(const QString &name) const
    {
        const auto own = std::lower_bound(m_own.cbegin(), m_own.cend(), name,
            [](const EspansoVariable &variable, const QString &wanted) { return variable.name < wanted; });
        if (own != m_own.cend() && own->name == name)
            return &*own;
        if (!m_shared)
            return nullptr;
        const auto shared = m_shared->constFind(name);
        return shared == m_shared->constEnd() ? nullptr : &*shared;
    }

    qsizetype ownCount() const { return m_own.size(); }

    bool operator==(const EspansoVariables &other) const
    {
        return m_own == other.m_own
            && (m_shared == other.m_shared || (m_shared && other.m_shared && *m_shared == *other.m_shared));
    }

private:
    static bool byName(const EspansoVariable &a, const EspansoVariable &b) { return a.name < b.name; }

    QList<EspansoVariable> m_own;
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
