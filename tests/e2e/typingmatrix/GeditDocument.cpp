#include "GeditDocument.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace TypingMatrix {

GeditDocument::GeditDocument(
    const DesktopSession &session, ApplicationServices &services, Typist &typist, const QString &path)
    : CopiedFieldTarget(session, services, typist)
{
    start(QStringLiteral("gedit"), {QStringLiteral("--standalone"), path},
        QRegularExpression::escape(QFileInfo(path).fileName()));
}

} // namespace TypingMatrix
