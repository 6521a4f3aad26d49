#include "transfer/ImportLimits.h"
#include "transfer/PropertyListReader.h"

#include <QXmlStreamReader>

#include <optional>

namespace {

struct Refused
{
    PropertyListReadError error;
};

class XmlReader
{
public:
    explicit XmlReader(const QByteArray &bytes)
        : m_xml(bytes)
    { }

    PropertyList document()
    {
        if (!nextElement())
            fail(QStringLiteral("no root element"));
        if (m_xml.name() == u"plist") {
            if (!nextElement())
                fail(QStringLiteral("empty plist element"));
            PropertyList root = value(1);
            expectEndOf(u"plist");
            return finish(std::move(root));
        }
        return finish(value(1));
    }

    // Whether the document, as far as it was read, declares UTF-8 or no
    // encoding at all.
    bool declaresUtf8() const
    {
        return m_declaredEncoding.isEmpty() || m_declaredEncoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0;
    }

private:
    PropertyList finish(PropertyList root)
    {
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                fail(QStringLiteral("content after the root value"));
            checkToken(token);
        }
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return root;
    }

    // Advances to the next start element; false at an end element or the end.
    bool nextElement()
    {
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            checkToken(token);
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
            if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace())
                fail(QStringLiteral("stray text"));
        }
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return false;
    }

    void checkToken(QXmlStreamReader::TokenType token)
    {
        if (token == QXmlStreamReader::StartDocument)
            m_declaredEncoding = m_xml.documentEncoding().toString();
        if (token == QXmlStreamReader::DTD && !m_xml.entityDeclarations().isEmpty())
            refuse(QStringLiteral("it declares XML entities"));
        if (token == QXmlStreamReader::EntityReference)
            fail(QStringLiteral("undeclared entity"));
        if (token == QXmlStreamReader::Invalid)
            fail(m_xml.errorString());
    }

    void expectEndOf(QStringView name)
    {
        if (nextElement() || m_xml.name() != name)
            fail(QStringLiteral("unexpected element"));
    }

    // Every text counts towards the character limit, keys and numbers too.
    QString text()
    {
        QString result = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            fail(m_xml.errorString());
        m_characters += result.size();
        if (m_characters > ImportLimits::maxContentCharacters)
            throw Refused {{.unsafe = true, .detail = {}, .tooManyCharacters = true}};
        return result;
    }

    // At a start element: reads it and everything up to its end element.
    PropertyList value(int depth)
    {
        if (depth > ImportLimits::maxNesting)
            refuse(QStringLiteral("it is nested more than %1 levels deep").arg(ImportLimits::maxNesting));
        if (++m_nodes > ImportLimits::maxNodes)
            throw Refused {{.unsafe = true, .detail = {}, .tooManyValues = true}};
        const QString name = m_xml.name().toString();
        if (name == u"string")
            return PropertyList(text());
        if (name == u"true" || name == u"false") {
            if (!text().isEmpty())
                fail(QStringLiteral("text inside a Boolean"));
            return PropertyList(name == u"true");
        }
        if (name == u"integer")
            return integer(text().trimmed());
        if (name == u"real")
            return real(text().trimmed());
        if (name == u"date") {
            QDateTime date = QDateTime::fromString(text().trimmed(), Qt::ISODate);
            if (!date.isValid())
                fail(QStringLiteral("bad date"));
            return PropertyList(std::move(date));
        }
        if (name == u"data") {
            auto decoded
                = QByteArray::fromBase64Encoding(withoutWhitespace(text()), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                fail(QStringLiteral("bad base64 data"));
            return PropertyList(std::move(*decoded));
        }
        if (name == u"array") {
            PropertyList::Array items;
            while (nextElement())
                items.push_back(value(depth + 1));
            return PropertyList(std::move(items));
        }
        if (name == u"dict")
            return dictionary(depth);
        fail(QStringLiteral("unknown element <%1>").arg(name));
    }

    PropertyList dictionary(int depth)
    {
        PropertyList::Dictionary entries;
        while (nextElement()) {
            if (m_xml.name() != u"key")
                fail(QStringLiteral("dictionary value without a key"));
            QString key = text();
            if (!nextElement())
                fail(QStringLiteral("dictionary key without a value"));
            entries.insert(std::move(key), value(depth + 1));
        }
        return PropertyList(std::move(entries));
    }

    // Writers wrap base64 into indented lines, which the format allows; any
    // other stray character still makes the data unreadable.
    static QByteArray withoutWhitespace(const QString &base64)
    {
        QByteArray packed;
        packed.reserve(base64.size());
        for (const QChar character : base64) {
            if (character != u' ' && character != u'\t' && character != u'\n' && character != u'\r')
                packed.append(character.unicode() < 0x80 ? char(character.unicode()) : '?');
        }
        return packed;
    }

    PropertyList integer(const QString &digits)
    {
        bool ok = false;
        const qint64 number = digits.startsWith(u"0x") ? digits.mid(2).toLongLong(&ok, 16) : digits.toLongLong(&ok, 10);
        if (!ok)
            fail(QStringLiteral("bad integer"));
        return PropertyList(PropertyList::Integer {number});
    }

    PropertyList real(const QString &digits)
    {
        bool ok = false;
        const double number = digits.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("bad real number"));
        return PropertyList(number);
    }

    [[noreturn]] void fail(const QString &detail) { throw Refused {{false, detail}}; }
    [[noreturn]] void refuse(const QString &detail) { throw Refused {{true, detail}}; }

    QXmlStreamReader m_xml;
    QString m_declaredEncoding;
    qint64 m_nodes = 0;
    qint64 m_characters = 0;
};

bool hasWideByteOrderMark(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4));
}

} // namespace

namespace PropertyListReader {

Result readXml(const QByteArray &bytes)
{
    XmlReader reader(bytes);
    try {
        return reader.document();
    } catch (Refused &refused) {
        // Said apart, in the words every reader uses for such text.
        refused.error.notUtf8 = !refused.error.unsafe && reader.declaresUtf8() && !hasWideByteOrderMark(bytes)
            && !QByteArrayView(bytes).isValidUtf8();
        return refused.error;
    }
}

} // namespace PropertyListReader
