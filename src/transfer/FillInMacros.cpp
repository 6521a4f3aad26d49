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

// The parser drops spaces around an option; escaped, they stay.
QString withKeptEdges(const QString &option)
{
    qsizetype start = 0;
    while (start < option.size() && option[start] == u' ')
        ++start;
    qsizetype end = option.size();
    while (end > start && option[end - 1] == u' ')
        --end;
    const auto escapedSpaces = [](qsizetype count) { return QStringLiteral("\\ ").repeated(count); };
    return escapedSpaces(start) + option.mid(start, end - start) + escapedSpaces(option.size() - end);
}

QString writtenOption(const QString &option, QStringView characters)
{
    return withKeptEdges(escaped(option, characters));
}

bool lastEndsInSpace(const QStringList &options)
{
    return !options.isEmpty() && options.last().endsWith(u' ');
}

// Options for a key/value form: "options=" and the list. The parser trims a
// macro's whole argument, so a list whose last option ends in a space is
// closed by an empty argument, which it passes over.
QString keyValueOptions(const QStringList &options)
{
    QStringList written;
    for (const auto &option : options)
        written.append(writtenOption(option, u",:}"));
    return QStringLiteral("options=") + written.join(u',')
        + (lastEndsInSpace(options) ? QStringLiteral(":") : QString());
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
    const bool keyValue = hasText(name) || lastEndsInSpace(options)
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
