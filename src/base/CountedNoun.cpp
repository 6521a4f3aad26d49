#include "base/CountedNoun.h"

QString countedNoun(qsizetype count, QStringView singular, QStringView plural)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? singular : plural).toString();
}
