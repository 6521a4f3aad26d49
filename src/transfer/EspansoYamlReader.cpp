#include "transfer/EspansoYamlReader.h"

#include "transfer/ImportError.h"
#include "transfer/ImportLimits.h"

#include <yaml.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// A YAML document as a tree; an alias shares the anchored node, and the
// expanded counts take it once per use: in values, and in characters, so
// that a long text used many times is counted at its full length each time.
struct Node
{
    enum class Kind { Scalar, Sequence, Mapping };
    Kind kind = Kind::Scalar;
    QString text;
    std::vector<std::shared_ptr<const Node>> items; // a mapping: key, value, key, value, ...
    qint64 expandedSize = 1;
    qint64 expandedCharacters = 0;
    std::string anchor;
};

using NodePointer = std::shared_ptr<const Node>;

class TreeBuilder
{
public:
    TreeBuilder(const QByteArray &utf8, const QString &fileName)
        : m_fileName(fileName)
    {
        yaml_parser_initialize(&m_parser);
        yaml_parser_set_input_string(
            &m_parser, reinterpret_cast<const unsigned char *>(utf8.constData()), size_t(utf8.size()));
    }
    ~TreeBuilder() { yaml_parser_delete(&m_parser); }
    TreeBuilder(const TreeBuilder &) = delete;
    TreeBuilder &operator=(const TreeBuilder &) = delete;

    // The first document's root, or none for an empty stream.
    NodePointer firstDocument()
    {
        for (;;) {
            yaml_event_t event;
            if (!yaml_parser_parse(&m_parser, &event))
                syntaxError();
            const auto guard = std::unique_ptr<yaml_event_t, decltype(&yaml_event_delete)>(&event, yaml_event_delete);
            switch (event.type) {
            case YAML_STREAM_END_EVENT:
                return m_root;
            case YAML_DOCUMENT_END_EVENT:
                return m_root;
            case YAML_SCALAR_EVENT: {
                auto node = std::make_shared<Node>();
                node->text = QString::fromUtf8(
                    reinterpret_cast<const char *>(event.data.scalar.value), qsizetype(event.data.scalar.length));
                node->expandedCharacters = node->text.size();
                remember(event.data.scalar.anchor, node);
                attach(node);
                break;
            }
            case YAML_ALIAS_EVENT: {
                const auto found = m_anchors.find(reinterpret_cast<const char *>(event.data.alias.anchor));
                if (found == m_anchors.end())
                    refuse(QStringLiteral("refers to an anchor it has not defined"));
                attach(found->second);
                break;
            }
            case YAML_SEQUENCE_START_EVENT:
                open(Node::Kind::Sequence, event.data.sequence_start.anchor);
                break;
            case YAML_MAPPING_START_EVENT:
                open(Node::Kind::Mapping, event.data.mapping_start.anchor);
                break;
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT:
                close();
                break;
            default:
                break;
            }
        }
    }

private:
    [[noreturn]] void refuse(const QString &why) const
    {
        throw ImportError::parseError(
            QStringLiteral("The Espanso file '") + m_fileName + QStringLiteral("' ") + why + u'.');
    }

    [[noreturn]] void syntaxError()
    {
        refuse(QStringLiteral("is not valid YAML (line %1: %2)")
                   .arg(m_parser.problem_mark.line + 1)
                   .arg(QString::fromUtf8(m_parser.problem ? m_parser.problem : "unreadable")));
    }

    void remember(const yaml_char_t *anchor, const std::shared_ptr<Node> &node)
    {
        if (anchor)
            node->anchor = reinterpret_cast<const char *>(anchor);
    }

    void open(Node::Kind kind, const yaml_char_t *anchor)
    {
        if (qsizetype(m_open.size()) >= ImportLimits::maxNesting)
            refuse(QStringLiteral("is nested more than %1 levels deep").arg(ImportLimits::maxNesting));
        auto node = std::make_shared<Node>();
        node->kind = kind;
        remember(anchor, node);
        m_open.push_back(node);
    }

    void close()
    {
        NodePointer done = m_open.back();
        m_open.pop_back();
        if (!done->anchor.empty())
            m_anchors[done->anchor] = done;
        attach(done);
    }

    void attach(const NodePointer &node)
    {
        if (node->kind == Node::Kind::Scalar && !node->anchor.empty())
            m_anchors[node->anchor] = node;
        if (m_open.empty()) {
            if (!m_root)
                m_root = node;
            return;
        }
        // Counted before the node is taken in; a parent's counts include
        // its children's, so the innermost open container exceeds first.
        Node &parent = *m_open.back();
        if (parent.expandedSize + node->expandedSize > ImportLimits::maxNodes)
            throw ImportError::tooManyValues();
        if (parent.expandedCharacters + node->expandedCharacters > ImportLimits::maxContentCharacters)
            throw ImportError::tooManyCharacters();
        parent.items.push_back(node);
        parent.expandedSize += node->expandedSize;
        parent.expandedCharacters += node->expandedCharacters;
    }

    QString m_fileName;
    yaml_parser_t m_parser;
    std::vector<std::shared_ptr<Node>> m_open;
    std::unordered_map<std::string, NodePointer> m_anchors;
    NodePointer m_root;
};

const QString *scalarText(const NodePointer &node)
{
    return node->kind == Node::Kind::Scalar ? &node->text : nullptr;
}

template <typename Visit> void forEachEntry(const NodePointer &mapping, Visit visit)
{
    if (mapping->kind != Node::Kind::Mapping)
        return;
    for (size_t index = 0; index + 1 < mapping->items.size(); index += 2) {
        if (const QString *key = scalarText(mapping->items[index]))
            visit(*key, mapping->items[index + 1]);
    }
}

const QString *entryText(const NodePointer &mapping, QStringView wanted)
{
    const QString *found = nullptr;
    forEachEntry(mapping, [&](const QString &key, const NodePointer &value) {
        if (!found && key == wanted)
            found = scalarText(value);
    });
    return found;
}

// The non-empty scalar items of a sequence, such as a match's triggers.
QStringList nonEmptyTexts(const NodePointer &node)
{
    QStringList items;
    if (node->kind != Node::Kind::Sequence)
        return items;
    for (const auto &item : node->items) {
        if (const QString *text = scalarText(item); text && !text->isEmpty())
            items.append(*text);
    }
    return items;
}

// What each item of a choice or random list inserts, exactly as written
// (empty and padded ones too): a scalar itself, and a label/id pair its id,
// the label being only what Espanso's pop-up shows.
QStringList insertedValues(const NodePointer &node)
{
    QStringList items;
    if (node->kind != Node::Kind::Sequence)
        return items;
    for (const auto &item : node->items) {
        const QString *text = scalarText(item);
        if (!text)
            text = entryText(item, u"id");
        if (!text)
            text = entryText(item, u"label");
        if (text)
            items.append(*text);
    }
    return items;
}

bool hasLabelsApart(const NodePointer &node)
{
    return node->kind == Node::Kind::Sequence && std::any_of(node->items.cbegin(), node->items.cend(), [](const auto &item) {
        const QString *id = entryText(item, u"id");
        const QString *label = entryText(item, u"label");
        return id && label && *id != *label;
    });
}

// Espanso nests a variable's settings under "params"; they are read there and
// at the variable's own level alike.
void readVariableSettings(const NodePointer &mapping, EspansoVariable &variable)
{
    forEachEntry(mapping, [&](const QString &key, const NodePointer &value) {
        const QString *text = scalarText(value);
        if (key == u"format" && text)
            variable.format = *text;
        else if (key == u"echo" && text)
            variable.echo = *text;
        else if (key == u"default" && text)
            variable.defaultValue = *text;
        else if (key == u"multiline" && text)
            variable.multiline = *text == u"true";
        else if (key == u"values" || key == u"choices") {
            variable.values = insertedValues(value);
            variable.hasLabelsApart = hasLabelsApart(value);
        }
        else if (key == u"params")
            readVariableSettings(value, variable);
    });
}

// Counts every variable the file defines, so that no file holds more than
// the import limit, however its lists are shared through aliases.
class VariableCount
{
public:
    void add(qsizetype count)
    {
        m_count += count;
        if (m_count > ImportLimits::maxVariables)
            throw ImportError::tooManyVariables();
    }

private:
    qint64 m_count = 0;
};

template <typename Insert> void readVariables(const NodePointer &list, VariableCount &count, Insert insert)
{
    if (list->kind != Node::Kind::Sequence)
        return;
    count.add(qsizetype(list->items.size()));
    for (const auto &entry : list->items) {
        EspansoVariable variable;
        forEachEntry(entry, [&](const QString &key, const NodePointer &value) {
            if (const QString *text = scalarText(value); text && key == u"name")
                variable.name = *text;
            else if (text && key == u"type")
                variable.type = *text;
        });
        readVariableSettings(entry, variable);
        if (!variable.name.isEmpty())
            insert(variable);
    }
}

// "form_fields" maps each field's name to its settings.
void readFormFields(const NodePointer &mapping, VariableCount &count, EspansoVariables::Table &fields)
{
    if (mapping->kind == Node::Kind::Mapping)
        count.add(qsizetype(mapping->items.size() / 2));
    forEachEntry(mapping, [&](const QString &name, const NodePointer &settings) {
        EspansoVariable field;
        field.name = name;
        if (const QString *type = entryText(settings, u"type"))
            field.type = *type;
        readVariableSettings(settings, field);
        fields.insert(name, field);
    });
}

using SharedVariables = std::shared_ptr<const EspansoVariables::Table>;

// A match's own variables replace the file's global ones of the same name.
RawEspansoMatch readMatch(const NodePointer &item, const SharedVariables &globals, VariableCount &count)
{
    RawEspansoMatch match;
    QList<EspansoVariable> own;
    forEachEntry(item, [&](const QString &key, const NodePointer &value) {
        const QString *text = scalarText(value);
        if (key == u"trigger" && text && !text->isEmpty())
            match.triggers.append(*text);
        else if (key == u"triggers")
            match.triggers.append(nonEmptyTexts(value));
        else if (key == u"regex" && text && !text->isEmpty())
            match.regex = *text;
        else if (key == u"label" && text)
            match.label = *text;
        else if (key == u"replace" && text)
            match.replace = *text;
        else if (key == u"form" && text) {
            match.replace = *text;
            match.isForm = true;
        } else if (key == u"form_fields")
            readFormFields(value, count, match.formFields);
        else if (key == u"vars")
            readVariables(value, count, [&](const EspansoVariable &variable) { own.append(variable); });
    });
    match.variables = EspansoVariables(std::move(own), globals);
    return match;
}

void appendMatches(
    const NodePointer &list, const SharedVariables &globals, VariableCount &count, QList<RawEspansoMatch> &matches)
{
    if (list->kind != Node::Kind::Sequence)
        return;
    for (const auto &item : list->items)
        matches.append(readMatch(item, globals, count));
}

} // namespace

namespace EspansoYamlReader {

QList<RawEspansoMatch> parseMatches(const QByteArray &utf8, const QString &fileName)
{
    const NodePointer root = TreeBuilder(utf8, fileName).firstDocument();
    QList<RawEspansoMatch> matches;
    if (!root)
        return matches;
    VariableCount count;
    EspansoVariables::Table globalTable;
    forEachEntry(root, [&](const QString &key, const NodePointer &value) {
        if (key == u"global_vars")
            readVariables(
                value, count, [&](const EspansoVariable &variable) { globalTable.insert(variable.name, variable); });
    });
    const auto globals = std::make_shared<const EspansoVariables::Table>(std::move(globalTable));
    if (root->kind == Node::Kind::Sequence)
        appendMatches(root, globals, count, matches);
    forEachEntry(root, [&](const QString &key, const NodePointer &value) {
        if (key == u"matches")
            appendMatches(value, globals, count, matches);
    });
    return matches;
}

std::optional<QString> topLevelText(const QByteArray &utf8, const QString &fileName, QStringView key)
{
    const NodePointer root = TreeBuilder(utf8, fileName).firstDocument();
    const QString *text = root ? entryText(root, key) : nullptr;
    return text ? std::optional<QString>(*text) : std::nullopt;
}

} // namespace EspansoYamlReader
