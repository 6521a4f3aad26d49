#pragma once

#include "base/Json.h"

#include <vector>

// Builds a JSON value from parser events while counting what it holds, so
// that a value is refused for its nesting, its number of values or its
// characters while it is read, before its tree takes the memory: a tree
// costs many times the bytes of the text it came from. A refusal stops the
// parse; stop() tells why.
class BoundedJsonBuilder : public nlohmann::json_sax<Json>
{
public:
    enum class Stop { None, NotJson, TooDeep, TooManyValues, TooManyCharacters };

    // Whether the characters of keys count: not where each value is let go
    // once read, so that only the texts kept are bounded.
    enum class Keys { Counted, NotCounted };

    // `characters` is shared between builders that read parts of one file.
    explicit BoundedJsonBuilder(qint64 &characters, Keys keys = Keys::Counted)
        : m_characters(characters)
        , m_keys(keys)
    { }

    Stop stop() const { return m_stop; }
    // The value built; the builder starts over with its count of values.
    Json takeDocument();
    // Whether no container is open: the value begun is whole.
    bool isComplete() const { return m_open.empty(); }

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
    bool key(string_t &name) override;
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return halt(Stop::NotJson);
    }

    // For a reader that takes part of the nesting before this builder: the
    // levels already open around the value.
    void setEnclosingDepth(int depth) { m_enclosingDepth = depth; }

private:
    bool halt(Stop why)
    {
        m_stop = why;
        return false;
    }
    bool countCharacters(const string_t &text);
    Json *place(Json value);
    bool add(Json value);
    bool open(Json container);
    bool close();

    Json m_document;
    std::vector<Json *> m_open;
    string_t m_key;
    qint64 m_values = 0;
    qint64 &m_characters;
    const Keys m_keys;
    int m_enclosingDepth = 0;
    Stop m_stop = Stop::None;
};
