#include "expansion/PastedTextLook.h"

#include "expansion/FieldBeforeCaret.h"

#include <QList>

#include <algorithm>

namespace {

QString withPlainSpaces(QString text)
{
    return text.replace(QChar::Nbsp, QLatin1Char(' '));
}

// Readings of different spans, both ending at the caret, agree where they
// overlap; an empty one agrees only with another.
bool endsAlike(const QString &one, const QString &other)
{
    const qsizetype overlap = std::min(one.size(), other.size());
    return (overlap > 0 || one.size() == other.size()) && one.right(overlap) == other.right(overlap);
}

// A reading from before the paste key may come before the field has handled
// our Backspaces: the field shows it unchanged while it shows it less up to
// this many characters at its end.
constexpr qsizetype backspacesReadLate = 32;

// `isWhole`: the reading holds all the field has before its caret, which
// then cannot have grown.
bool isUnchangedSince(const QString &shown, bool isWhole, const QString &before)
{
    if (isWhole && shown.size() > before.size())
        return false;
    for (qsizetype deleted = 0; deleted <= std::min(before.size(), backspacesReadLate); ++deleted) {
        if (endsAlike(shown, before.chopped(deleted)))
            return true;
    }
    return false;
}

// The field shows what it showed before followed by no more than `keys`
// characters, none of them an embedded object: keys typed may be all that
// changed.
bool isChangedByKeysAlone(const QString &shown, bool isWhole, const QString &before, qsizetype keys)
{
    for (qsizetype added = 1; added <= std::min(keys, shown.size()); ++added) {
        if (shown.at(shown.size() - added) == QChar::ObjectReplacementCharacter)
            return false;
        if (isUnchangedSince(shown.chopped(added), isWhole, before))
            return true;
    }
    return false;
}

// The reading, with the answering field brought up to date.
FieldBeforeCaret::Reading readAndNote(AccessibilityService &accessibility, const Workspace *workspace, int span,
    PastedTextLook::AnsweringField &answering)
{
    FieldBeforeCaret::Reading field = FieldBeforeCaret::read(accessibility, workspace, span);
    if (field.element && field.text)
        answering = field.element->identity();
    return field;
}

} // namespace

PastedTextLook::Shows PastedTextLook::look(AccessibilityService &accessibility, const Workspace *workspace,
    const Sought &sought, qsizetype typedAfter, std::optional<qsizetype> keysLanded, AnsweringField &answering)
{
    const std::optional<QString> &before = sought.before;
    // The element counts its text in code points; a caret short of them
    // reads from the field's start. Where there is a reading from before the
    // paste key, this one reaches back over all of it, however far the
    // paste and the keys typed on have pushed it: a copy of the text it
    // held is then counted in both.
    const qsizetype reachBack = before ? before->toUcs4().size() + sought.pastedBeforeTheText : 0;
    const int span = int(sought.text.toUcs4().size() + typedAfter + reachBack);
    const FieldBeforeCaret::Reading field = readAndNote(accessibility, workspace, span, answering);
    if (!field.element)
        return field.isFocusBeingSearched ? Shows::busy : Shows::noField;
    if (!field.text)
        return answering == field.element->identity() ? Shows::busy : Shows::unreadable;
    const QString shown = withPlainSpaces(*field.text);
    const bool isWhole = field.text->toUcs4().size() < span;
    // An embedded object (a rich field's paragraph after a line break, a
    // list) stands as one character for all its text, the paste included: a
    // reading unchanged across one, or up to the one the caret is in, or one
    // with nothing to compare it with, cannot tell whether the paste is in.
    const bool showsAnObject = shown.contains(QChar::ObjectReplacementCharacter);
    if (before && isUnchangedSince(shown, isWhole, withPlainSpaces(*before))) {
        // Nor can one whose field does not say what its caret stands at.
        const bool tells = !showsAnObject && FieldBeforeCaret::standsAtAnEmbeddedObject(accessibility, field) == false;
        return tells ? Shows::notYet : Shows::unreadable;
    }
    // A text the field showed before the paste key (the same snippet
    // expanded before) tells nothing of the paste: only a copy more of it
    // does, which keys typed on do not make.
    const QString text = withPlainSpaces(sought.text);
    if (shown.count(text) > (before ? withPlainSpaces(*before).count(text) : 0))
        return Shows::text;
    // Keys the user typed meanwhile may be the change, the paste still to
    // land after them (GTK 4 inserts it late): it is not in yet while they
    // may be all that changed.
    if (before && keysLanded && isChangedByKeysAlone(shown, isWhole, withPlainSpaces(*before), *keysLanded))
        return Shows::notYet;
    // Plain text shows as it is, unless an embedded object holds it: with
    // none before the caret, nor at it, any other change is not the paste.
    // A field that does not say what its caret stands at cannot tell.
    if (before && sought.isPlainText && !showsAnObject) {
        const std::optional<bool> atAnObject = FieldBeforeCaret::standsAtAnEmbeddedObject(accessibility, field);
        if (atAnObject == false)
            return Shows::changedOtherwise;
        if (!atAnObject)
            return Shows::notFound;
    }
    // Any other change keys typed meanwhile are part of cannot tell; one
    // with none landed is the paste shown otherwise.
    if (before)
        return keysLanded ? Shows::notFound : Shows::changed;
    if (showsAnObject || FieldBeforeCaret::standsAtAnEmbeddedObject(accessibility, field) == true)
        return Shows::unreadable;
    return Shows::notFound;
}

std::optional<QString> PastedTextLook::textBeforeCaret(
    AccessibilityService &accessibility, const Workspace *workspace, int span, AnsweringField &answering)
{
    return readAndNote(accessibility, workspace, span, answering).text;
}
