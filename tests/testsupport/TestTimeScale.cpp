#include "testsupport/TestTimeScale.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

double testTimeScale()
{
    static const double scale = [] {
        bool isNumber = false;
        const double value = qEnvironmentVariable("VERBATIX_TEST_TIME_SCALE").toDouble(&isNumber);
        return isNumber && std::isfinite(value) && value > 0 ? value : 1.0;
    }();
    return scale;
}

std::chrono::milliseconds scaledCeiling(std::chrono::milliseconds ceiling)
{
    // Capped where a day's wait would overflow the timers' types anyway.
    const double scaled = std::min(std::ceil(double(ceiling.count()) * testTimeScale()), 86'400'000.0);
    return std::chrono::milliseconds(qint64(scaled));
}

int scaledCeilingMs(int ceilingMs)
{
    return int(scaledCeiling(std::chrono::milliseconds(ceilingMs)).count());
}
