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

// Options for a key/value form: "options=" and the list.
QString keyValueOptions(const QStringList &options)
{
    QStringList written;
    for (const auto &option : options)
        written.append(escaped(option, u",:}"));
    return QStringLiteral("options=") + written.join(u',');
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
    const bool keyValue = hasText(name)
        || std::any_of(options.cbegin(), options.cend(), [](const QString &option) { return option.contains(u'='); });
    if (!keyValue) {
        QStringList written;
        for (const auto &option : options)
            written.append(escaped(option, u",}"));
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
