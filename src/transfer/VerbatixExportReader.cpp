#include "transfer/VerbatixExportReader.h"

#include "transfer/BoundedJsonBuilder.h"
#include "transfer/ImportError.h"
#include "transfer/ImportJson.h"
#include "transfer/ImportLimits.h"
#include "transfer/TextDecoding.h"

namespace VerbatixExportReader {
namespace {

const QString source = QStringLiteral("Verbatix");

// Follows the parser through the document. Depth counts the containers
// open: the root object is 1, a list 2, a record's own containers more.
class ExportDocument final : public nlohmann::json_sax<Json>
{
public:
    enum class Stop { None, NotExport, Bounded, TooDeep, TooManyRecords };

    explicit ExportDocument(Records &records)
        : m_records(records)
    {
        m_element.setEnclosingDepth(listDepth);
    }

    Stop stop() const { return m_stop; }
    BoundedJsonBuilder::Stop boundedStop() const { return m_element.stop(); }
    // Every key an export holds was there.
    bool isWhole() const { return m_rootIsObject && m_seen == allKeys; }

    bool null() override
    {
        return scalar([&] { return m_element.null(); });
    }
    bool boolean(bool value) override
    {
        return scalar([&] { return m_element.boolean(value); });
    }
    bool number_integer(number_integer_t value) override
    {
        return scalar([&] { return m_element.number_integer(value); });
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return scalar([&] { return m_element.number_unsigned(value); });
    }
    bool number_float(number_float_t value, const string_t &text) override
    {
        return scalar([&] { return m_element.number_float(value, text); });
    }
    bool string(string_t &value) override
    {
        return scalar([&] { return m_element.string(value); });
    }
    bool binary(binary_t &value) override
    {
        return scalar([&] { return m_element.binary(value); });
    }
    bool start_object(std::size_t size) override
    {
        return open(Container::Object, [&] { return m_element.start_object(size); });
    }
    bool start_array(std::size_t size) override
    {
        return open(Container::Array, [&] { return m_element.start_array(size); });
    }
    bool end_object() override
    {
        return close([&] { return m_element.end_object(); });
    }
    bool end_array() override
    {
        return close([&] { return m_element.end_array(); });
    }

    bool key(string_t &name) override
    {
        if (m_inElement)
            return forward(m_element.key(name));
        if (m_depth == 1)
            m_key = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return halt(Stop::NotExport);
    }

private:
    enum class Container { Object, Array };
    enum class List { None, Groups, Snippets };
    enum Key { Version = 1, ExportDate = 2, Groups = 4, Snippets = 8, allKeys = 15 };
    static constexpr int listDepth = 2;

    bool halt(Stop why)
    {
        m_stop = why;
        return false;
    }

    bool forward(bool accepted) { return accepted || halt(Stop::Bounded); }

    // A root key's value begins: note the key; a list must be an array.
    bool rootValue(std::optional<Container> container)
    {
        static const std::pair<const char *, Key> keys[]
            = {{"version", Version}, {"exportDate", ExportDate}, {"groups", Groups}, {"snippets", Snippets}};
        for (const auto &[name, key] : keys) {
            if (m_key == name)
                m_seen |= key;
        }
        const bool isList = m_key == "groups" || m_key == "snippets";
        if (isList && container != Container::Array)
            return halt(Stop::NotExport);
        if (isList)
            m_list = m_key == "groups" ? List::Groups : List::Snippets;
        return true;
    }

    template <typename Forward> bool scalar(Forward forwardToElement)
    {
        if (m_inElement)
            return forward(forwardToElement());
        if (m_depth == 0)
            return halt(Stop::NotExport);
        if (m_depth == 1)
            return rootValue(std::nullopt);
        if (m_depth == listDepth && m_list != List::None)
            return forward(forwardToElement()) && finishElement();
        return true; // inside a value the export does not use
    }

    template <typename Forward> bool open(Container container, Forward forwardToElement)
    {
        if (m_inElement || (m_depth == listDepth && m_list != List::None)) {
            m_inElement = true;
            ++m_depth;
            return forward(forwardToElement());
        }
        if (m_depth == 0 && container != Container::Object)
            return halt(Stop::NotExport);
        if (m_depth >= ImportLimits::maxNesting)
            return halt(Stop::TooDeep);
        m_rootIsObject = m_rootIsObject || m_depth == 0;
        if (m_depth == 1 && !rootValue(container))
            return false;
        ++m_depth;
        return true;
    }

    template <typename Forward> bool close(Forward forwardToElement)
    {
        --m_depth;
        if (m_inElement)
            return forward(forwardToElement()) && (!m_element.isComplete() || finishElement());
        if (m_depth == 1)
            m_list = List::None;
        return true;
    }

    // Decodes the element just read; one that does not decode is named.
    bool finishElement()
    {
        m_inElement = false;
        const Json element = m_element.takeDocument();
        if (m_records.groups.size() + m_records.snippets.size() + m_records.warnings.size() >= ImportLimits::maxNodes)
            return halt(Stop::TooManyRecords);
        const bool isGroup = m_list == List::Groups;
        qsizetype &number = isGroup ? m_groupNumber : m_snippetNumber;
        ++number;
        try {
            if (isGroup)
                m_records.groups.append(element.get<SnippetGroup>());
            else
                m_records.snippets.append(snippetFromJson(element, m_now));
        } catch (const std::exception &error) {
            m_records.warnings.append((isGroup ? QStringLiteral("Group") : QStringLiteral("Snippet"))
                + QStringLiteral(" #%1: could not be read (%2)").arg(number).arg(QString::fromUtf8(error.what())));
        }
        return true;
    }

    Records &m_records;
    const QDateTime m_now = QDateTime::currentDateTimeUtc();
    qint64 m_characters = 0;
    BoundedJsonBuilder m_element {m_characters, BoundedJsonBuilder::Keys::NotCounted};
    int m_depth = 0;
    std::string m_key;
    List m_list = List::None;
    bool m_inElement = false;
    bool m_rootIsObject = false;
    int m_seen = 0;
    qsizetype m_groupNumber = 0;
    qsizetype m_snippetNumber = 0;
    Stop m_stop = Stop::None;
};

} // namespace

Records read(const QByteArray &bytes, const QString &fileName)
{
    Records records;
    ExportDocument document(records);
    const bool parsed = Json::sax_parse(bytes.cbegin(), bytes.cend(), &document);
    if (document.stop() == ExportDocument::Stop::Bounded)
        ImportJson::refuseWhenBounded(document.boundedStop(), fileName);
    if (document.stop() == ExportDocument::Stop::TooDeep)
        ImportJson::refuseWhenBounded(BoundedJsonBuilder::Stop::TooDeep, fileName);
    if (document.stop() == ExportDocument::Stop::TooManyRecords)
        throw ImportError::tooManyValues();
    if (!parsed && !TextDecoding::decodeUtf8(bytes))
        throw ImportError::notUtf8(fileName);
    if (!parsed || !document.isWhole())
        throw ImportError::invalidFormat(source);
    return records;
}

} // namespace VerbatixExportReader
