#include "transfer/PropertyListWriter.h"

#include <QTimeZone>
#include <QXmlStreamWriter>

namespace {

bool xmlAllows(char32_t codePoint)
{
    if (codePoint < 0x20)
        return codePoint == 0x9 || codePoint == 0xA || codePoint == 0xD;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        return false;
    return codePoint != 0xFFFE && codePoint != 0xFFFF;
}

class Writer
{
public:
    explicit Writer(QByteArray *bytes)
        : m_xml(bytes)
    {
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(-1);
    }

    qsizetype write(const PropertyList &root)
    {
        m_xml.writeStartDocument();
        m_xml.writeDTD(QStringLiteral(R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" )"
                                      R"("http://www.apple.com/DTDs/PropertyList-1.0.dtd">)"));
        m_xml.writeStartElement(QStringLiteral("plist"));
        m_xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        value(root);
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
        return m_dropped;
    }

private:
    void value(const PropertyList &item)
    {
        if (const auto *text = item.string())
            textElement(QStringLiteral("string"), *text);
        else if (const auto *flag = item.boolean())
            m_xml.writeEmptyElement(*flag ? QStringLiteral("true") : QStringLiteral("false"));
        else if (const auto *integer = item.integer())
            m_xml.writeTextElement(QStringLiteral("integer"), QString::number(integer->value));
        else if (const auto *real = item.real())
            m_xml.writeTextElement(QStringLiteral("real"), QString::number(*real, 'g', 17));
        else if (const auto *date = item.date())
            m_xml.writeTextElement(QStringLiteral("date"), date->toUTC().toString(Qt::ISODate));
        else if (const auto *data = item.data())
            m_xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(data->toBase64()));
        else if (const auto *array = item.array()) {
            m_xml.writeStartElement(QStringLiteral("array"));
            for (const auto &element : *array)
                value(element);
            m_xml.writeEndElement();
        } else if (const auto *dictionary = item.dictionary()) {
            m_xml.writeStartElement(QStringLiteral("dict"));
            for (qsizetype index = 0; index < dictionary->size(); ++index) {
                textElement(QStringLiteral("key"), dictionary->keyAt(index));
                value(dictionary->valueAt(index));
            }
            m_xml.writeEndElement();
        }
    }

    // A reader turns a raw carriage return into a line feed, as XML asks, so
    // each one goes out as a character reference.
    void textElement(const QString &name, const QString &text)
    {
        m_xml.writeStartElement(name);
        const QStringList lines = clean(text).split(u'\r');
        for (qsizetype index = 0; index < lines.size(); ++index) {
            if (index > 0)
                m_xml.writeEntityReference(QStringLiteral("#13"));
            m_xml.writeCharacters(lines[index]);
        }
        m_xml.writeEndElement();
    }

    QString clean(const QString &text)
    {
        QString kept;
        kept.reserve(text.size());
        const qsizetype length = text.size();
        for (qsizetype index = 0; index < length; ++index) {
            const QChar unit = text[index];
            if (unit.isHighSurrogate() && index + 1 < length && text[index + 1].isLowSurrogate()) {
                kept.append(unit).append(text[++index]);
            } else if (xmlAllows(unit.unicode())) {
                kept.append(unit);
            } else {
                ++m_dropped;
            }
        }
        return kept;
    }

    QXmlStreamWriter m_xml;
    qsizetype m_dropped = 0;
};

} // namespace

namespace PropertyListWriter {

Output writeXml(const PropertyList &root)
{
    Output output;
    Writer writer(&output.bytes);
    output.droppedCharacters = writer.write(root);
    return output;
}

} // namespace PropertyListWriter
