#include "ui/editor/model/ByteCountText.h"

#include <QCoreApplication>
#include <QLocale>

#include <array>
#include <cmath>

QString byteCountText(qint64 bytes)
{
    if (bytes == 1)
        return QCoreApplication::translate("ByteCountText", "1 byte");
    if (bytes < 1000)
        return QCoreApplication::translate("ByteCountText", "%1 bytes").arg(bytes);
    struct Unit
    {
        const char *name;
        double size;
        int decimals;
    };
    static constexpr std::array<Unit, 4> units {{{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}}};
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit &unit = units[i];
        const double scale = std::pow(10.0, unit.decimals);
        const double value = std::round(double(bytes) / unit.size * scale) / scale;
        // 999,600 bytes round to 1,000 KB: that is 1 MB.
        if (value < 1000 || i + 1 == units.size()) {
            QString number = QLocale::c().toString(value, 'f', unit.decimals);
            if (number.contains(u'.')) {
                while (number.endsWith(u'0'))
                    number.chop(1);
                if (number.endsWith(u'.'))
                    number.chop(1);
            }
            return number + u' ' + QLatin1StringView(unit.name);
        }
    }
    return {};
}
