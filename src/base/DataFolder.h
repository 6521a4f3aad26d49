#pragma once

#include <QString>

namespace DataFolder {

// Where the library lives: $VERBATIX_DATA_DIR when set (tests, portable use),
// else $XDG_DATA_HOME/Verbatix (usually ~/.local/share/Verbatix). The folder
// is not created here; writers create it when they first need it.
QString path();

} // namespace DataFolder
