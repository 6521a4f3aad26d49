#include "transfer/ImportJson.h"

#include "transfer/ImportError.h"
#include "transfer/ImportLimits.h"
#include "transfer/TextDecoding.h"

#include <algorithm>
#include <vector>

namespace ImportJson {

namespace {

// Builds the document while counting what it holds, so that a file is
// refused for its nesting, its number of values or its characters while it
// is read, before its tree takes the memory: a tree costs many times the
// bytes of the text it came from.
class BoundedBuilder : public nlohmann::json_sax<Json>
{
public:
    enum class Stop { None, NotJson, TooDeep, TooManyValues, TooManyCharacters };

    Stop stop() const { return m_stop; }
    Json takeDocument() { return std::move(m_document); }

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t &) override { return add(value); }
    bool string(string_t &value) override { return countCharacters(value) && add(std::move(value)); }
    bool binary(binary_t &value) override { return add(std::move(value)); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t &name) override
    {
        if (!countCharacters(name))
            return false;
        m_key = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return halt(Stop::NotJson);
    }

private:
    bool halt(Stop why)
    {
        m_stop = why;
        return false;
    }

    // Characters, not bytes: the bytes after the first of a UTF-8 sequence
    // are left out.
    bool countCharacters(const string_t &text)
    {
        m_characters += std::count_if(text.cbegin(), text.cend(), [](char byte) { return (byte & 0xC0) != 0x80; });
        return m_characters <= ImportLimits::maxContentCharacters || halt(Stop::TooManyCharacters);
    }

    // Puts the value into the innermost open container, or makes it the
    // document; a later duplicate key wins, as in any JSON reader here.
    Json *place(Json value)
    {
        if (m_open.empty()) {
            m_document = std::move(value);
            return &m_document;
        }
        Json &parent = *m_open.back();
        if (parent.is_object())
            return &(parent[m_key] = std::move(value));
        parent.push_back(std::move(value));
        return &parent.back();
    }

    bool add(Json value)
    {
        if (++m_values > ImportLimits::maxNodes)
            return halt(Stop::TooManyValues);
        place(std::move(value));
        return true;
    }

    // Only the open containers are pointed to: values are added to the
    // innermost alone, so its ancestors never move.
    bool open(Json container)
    {
        if (m_open.size() >= size_t(ImportLimits::maxNesting))
            return halt(Stop::TooDeep);
        if (++m_values > ImportLimits::maxNodes)
            return halt(Stop::TooManyValues);
        m_open.push_back(place(std::move(container)));
        return true;
    }

    bool close()
    {
        m_open.pop_back();
        return true;
    }

    Json m_document;
    std::vector<Json *> m_open;
    string_t m_key;
    qint64 m_values = 0;
    qint64 m_characters = 0;
    Stop m_stop = Stop::None;
};

} // namespace

std::optional<Json> parse(const QByteArray &bytes, const QString &fileName, bool containersOnly)
{
    BoundedBuilder builder;
    if (!Json::sax_parse(bytes.cbegin(), bytes.cend(), &builder)) {
        switch (builder.stop()) {
        case BoundedBuilder::Stop::TooDeep:
            throw ImportError::parseError(u'\'' + fileName
                + QStringLiteral("' was not read: it is nested more than %1 levels deep.")
                      .arg(ImportLimits::maxNesting));
        case BoundedBuilder::Stop::TooManyValues:
            throw ImportError::tooManyValues();
        case BoundedBuilder::Stop::TooManyCharacters:
            throw ImportError::tooManyCharacters();
        case BoundedBuilder::Stop::NotJson:
        case BoundedBuilder::Stop::None:
            return std::nullopt;
        }
    }
    Json document = builder.takeDocument();
    if (containersOnly && !document.is_object() && !document.is_array())
        return std::nullopt;
    return document;
}

Json document(const QByteArray &bytes, const QString &fileName, bool containersOnly, const QString &source)
{
    if (auto parsed = parse(bytes, fileName, containersOnly))
        return std::move(*parsed);
    if (!TextDecoding::decodeUtf8(bytes))
        throw ImportError::notUtf8(fileName);
    throw ImportError::invalidFormat(source);
}

std::optional<QString> firstString(const Json &object, const QStringList &keys)
{
    for (const auto &key : keys) {
        const auto found = object.find(key.toStdString());
        if (found != object.end() && found->is_string())
            return QString::fromStdString(found->get<std::string>());
    }
    return std::nullopt;
}

bool enabledFlag(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() || !found->is_boolean() || found->get<bool>();
}

bool isObjectArray(const Json &value)
{
    return value.is_array()
        && std::all_of(value.begin(), value.end(), [](const Json &element) { return element.is_object(); });
}

const Json *objectArray(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && isObjectArray(*found) ? &*found : nullptr;
}

} // namespace ImportJson
