#pragma once

#include <QByteArray>
#include <QString>

// The ways a library file is found damaged at start: cut off by a crash or a
// full disk, overwritten with bytes that are no JSON, made unreadable by its
// permissions, or a folder in its place.
namespace FileDamage {

enum class Damage { Truncated, Garbage, Unreadable, Folder };

inline constexpr Damage allDamages[] = {Damage::Truncated, Damage::Garbage, Damage::Unreadable, Damage::Folder};

const char *nameOf(Damage damage);

// Whether the damage means nothing to this process: permissions do not keep
// root from reading.
bool isHarmlessHere(Damage damage);

// Damages the file at `path` and gives what a faithful copy of the damaged
// file must hold (for a folder, of the one file inside it).
QByteArray damage(const QString &path, Damage damage);

// What a set-aside copy of a file damaged so holds, made readable first.
QByteArray setAsideContents(const QString &path, Damage damage);

} // namespace FileDamage
