#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// How the targets an X selection's owner offers meet the formats Qt names.
// Qt offers its plain text under several targets at once ("UTF8_STRING",
// "STRING", "TEXT", "text/plain"), each made from one UTF-8 text, and makes
// "text/x-moz-url" from "text/uri-list": a form read to be offered again
// through Qt is read under Qt's name, and content kept as its owner offered
// it is seen by this process under Qt's names.
namespace X11SelectionForms {

// Whether the target carries content to keep: not one of the selection
// protocol's own targets, nor a server resource (a pixmap) that goes with
// its owner.
bool carriesContent(const QByteArray &target);

// Of the targets offered, those Qt reads for its formats, each with the
// format Qt names it and its index in `targets`: the best plain text target
// first, as "text/plain", then the others in the owner's order.
QList<std::pair<QString, qsizetype>> qtFormatsAmong(const QList<QByteArray> &targets);

// A target's bytes as Qt's format holds them: Qt's plain text is UTF-8,
// "STRING" Latin-1.
QByteArray asQtFormat(const QByteArray &target, QByteArray bytes);

// Content kept as its owner offered it, under Qt's formats.
PasteboardContent asQtFormats(const PasteboardContent &asOffered);

} // namespace X11SelectionForms
