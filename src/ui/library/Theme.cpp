#include "ui/library/Theme.h"

#include <QApplication>

namespace Theme::Font {

const QFont &appHeadline()
{
    static const QFont font = [] {
        QFont headline = QApplication::font();
        headline.setWeight(QFont::DemiBold);
        return headline;
    }();
    return font;
}

} // namespace Theme::Font
