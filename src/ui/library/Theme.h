#pragma once

#include <QFont>

// The shared vocabulary the program's windows draw with, so that one place
// decides how a role looks. Made on first use (after the application object
// exists), then shared.
namespace Theme::Font {

// Headings: the desktop's font, semibold.
const QFont &appHeadline();

} // namespace Theme::Font
