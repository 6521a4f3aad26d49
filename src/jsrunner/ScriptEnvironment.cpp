#include "jsrunner/ScriptEnvironment.h"

#include <QByteArray>

#include <clocale>

namespace {

QByteArray usersDateLocaleName()
{
    // The order in which the C library looks for the locale of LC_TIME.
    for (const char *variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QByteArray name = qgetenv(variable);
        if (!name.isEmpty())
            return name;
    }
    return {};
}

bool isPosixLocale(const icu::Locale &locale)
{
    return qstrcmp(locale.getLanguage(), "c") == 0 || qstrcmp(locale.getLanguage(), "posix") == 0;
}

} // namespace

ScriptEnvironment ScriptEnvironment::adoptUsers()
{
    const QByteArray name = usersDateLocaleName();
    // "de_DE.UTF-8@euro" becomes "de_DE_EURO".
    icu::Locale locale = icu::Locale::createCanonical(name.constData());
    if (name.isEmpty() || locale.isBogus() || isPosixLocale(locale))
        locale = icu::Locale::getUS();
    else
        std::setlocale(LC_CTYPE, name.constData());
    return {
        [] { return QDateTime::currentDateTimeUtc(); },
        locale,
        std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createDefault()),
    };
}
