#pragma once

#include "ProgramTarget.h"

#include <QTemporaryDir>

namespace TypingMatrix {

// A textarea on a page of the test's own (FirefoxTextarea.html) in Firefox
// ESR as a user starts it, headful, with a throwaway profile that opens no
// first-run page and reaches no network.
class FirefoxTarget final : public CopiedFieldTarget
{
public:
    FirefoxTarget(const DesktopSession &session, ApplicationServices &services, Typist &typist);

    QString name() const override { return nameOf(TargetKind::FirefoxTextarea); }
    bool isMultiLine() const override { return true; }
    QString earlierText() const override { return QStringLiteral("earlier "); }

private:
    QTemporaryDir m_profile;
};

} // namespace TypingMatrix
