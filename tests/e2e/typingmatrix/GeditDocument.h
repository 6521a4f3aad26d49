#pragma once

#include "ProgramTarget.h"

namespace TypingMatrix {

// A document of the test's (a file) open in a gedit of its own, found by the
// file's name, for the rows that copy from it.
class GeditDocument final : public CopiedFieldTarget
{
public:
    GeditDocument(const DesktopSession &session, ApplicationServices &services, Typist &typist, const QString &path);

    QString name() const override { return nameOf(TargetKind::Gedit); }
    bool isMultiLine() const override { return true; }
    QString earlierText() const override { return {}; }
};

} // namespace TypingMatrix
