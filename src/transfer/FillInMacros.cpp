#include "transfer/FillInMacros.h"

namespace FillInMacros {
namespace {

bool isPlain(const QString &value)
{
    for (const QChar character : value) {
        if (QStringView(u"=:,\\}").contains(character))
            return false;
    }
    return true;
}

bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

// Backslash first, so that the escapes added after it stay single.
QString escaped(QString value, QStringView characters)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    for (const QChar character : characters)
        value.replace(character, QStringLiteral("\\") + character);
    return value;
}

// What the parser trims: spaces and tabs around an option, and tabs and
// every kind of space around a whole argument.
bool isPadding(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

// Padding escaped stays, so each option keeps its own as written.
QString withKeptEdges(const QString &option)
{
    qsizetype start = 0;
    while (start < option.size() && isPadding(option[start]))
        ++start;
    qsizetype end = option.size();
    while (end > start && isPadding(option[end - 1]))
        --end;
    QString written;
    for (qsizetype index = 0; index < option.size(); ++index) {
        if (index < start || index >= end)
            written += u'\\';
        written += option[index];
    }
    return written;
}

QString writtenOption(const QString &option, QStringView characters)
{
    return withKeptEdges(escaped(option, characters));
}

bool lastEndsInPadding(const QStringList &options)
{
    return !options.isEmpty() && !options.last().isEmpty() && isPadding(options.last().back());
}

// Options for a key/value form: "options=" and the list. The parser trims a
// macro's whole argument, so a list whose last option ends in padding is
// closed by an empty argument, which it passes over.
QString keyValueOptions(const QStringList &options)
{
    QStringList written;
    for (const auto &option : options)
        written.append(writtenOption(option, u",:}"));
    return QStringLiteral("options=") + written.join(u',')
        + (lastEndsInPadding(options) ? QStringLiteral(":") : QString());
}

QString keyValueField(QStringView kind, const QString &name, const std::optional<QString> &defaultValue)
{
    QString macro = QStringLiteral("{{") + kind.toString() + QStringLiteral(":name=") + escaped(name, u":}");
    if (hasText(defaultValue))
        macro += QStringLiteral(":default=") + escaped(*defaultValue, u":}");
    return macro + QStringLiteral("}}");
}

} // namespace

QString input(const QString &name, const std::optional<QString> &defaultValue)
{
    if (!isPlain(name) || (hasText(defaultValue) && !isPlain(*defaultValue)))
        return keyValueField(u"input", name, defaultValue);
    if (hasText(defaultValue))
        return QStringLiteral("{{input:") + name + u':' + *defaultValue + QStringLiteral("}}");
    return QStringLiteral("{{input:") + name + QStringLiteral("}}");
}

QString textarea(const QString &name, const std::optional<QString> &defaultValue)
{
    // The positional form reads its whole argument as the name, so a default
    // needs the key/value form.
    if (hasText(defaultValue) || !isPlain(name))
        return keyValueField(u"textarea", name, defaultValue);
    return QStringLiteral("{{textarea:") + name + QStringLiteral("}}");
}

QString select(const std::optional<QString> &name, const QStringList &options)
{
    const bool keyValue = hasText(name) || lastEndsInPadding(options)
        || std::any_of(options.cbegin(), options.cend(), [](const QString &option) { return option.contains(u'='); });
    if (!keyValue) {
        QStringList written;
        for (const auto &option : options)
            written.append(writtenOption(option, u",}"));
        return QStringLiteral("{{select:") + written.join(u',') + QStringLiteral("}}");
    }
    QString macro = QStringLiteral("{{select:");
    if (hasText(name))
        macro += QStringLiteral("name=") + escaped(*name, u":}") + u':';
    return macro + keyValueOptions(options) + QStringLiteral("}}");
}

QString randomChoice(const QStringList &options)
{
    return QStringLiteral("{{random:") + keyValueOptions(options) + QStringLiteral("}}");
}

} // namespace FillInMacros
