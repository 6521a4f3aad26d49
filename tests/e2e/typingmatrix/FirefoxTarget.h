#pragma once

#include "ProgramTarget.h"

#include <QTemporaryDir>

namespace TypingMatrix {

// A field on a page of the test's own in Firefox ESR as a user starts it,
// headful, with a throwaway profile that opens no first-run page and reaches
// no network: a textarea (FirefoxTextarea.html) or a rich field, a
// contenteditable (FirefoxContentEditable.html); or another page (a file),
// whose title matches `title`.
class FirefoxTarget final : public CopiedFieldTarget
{
public:
    FirefoxTarget(const DesktopSession &session, ApplicationServices &services, Typist &typist, TargetKind kind);
    FirefoxTarget(const DesktopSession &session, ApplicationServices &services, Typist &typist, const QString &page,
        const QString &title);

    // A field of rich text (bold words and an emoji), focused as the page
    // opens; its title is "matrix-firefox-rich-text".
    static QString richTextPage();

    // Writes into `folder` a page whose picture fills the window: 2000 by
    // 1500 pixels of noise, which Firefox encodes to a PNG of about 10 MB,
    // as large as a photograph. Its title is "matrix-firefox-picture"; empty
    // when it could not be written.
    static QString writePicturePage(const QString &folder);

    // Copies the picture in the middle of the window, as a user does: Copy
    // Image from its context menu.
    bool copyThePicture();

    QString name() const override { return nameOf(m_kind); }
    bool isMultiLine() const override { return true; }
    QString earlierText() const override { return QStringLiteral("earlier "); }

private:
    QTemporaryDir m_profile;
    TargetKind m_kind = TargetKind::FirefoxTextarea;
};

} // namespace TypingMatrix
