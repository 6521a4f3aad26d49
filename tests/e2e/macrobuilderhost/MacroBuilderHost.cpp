// The guided macro builder on a real desktop, for end-to-end tests: a content
// field and the "Insert Macro..." button that opens the builder over 10,000
// snippets, inserting what it makes at the recorded selection as the editor
// does. Commands on standard input, reports on standard output, one line
// each, texts percent-encoded:
//   where <object name>    reports "at <object name> <x> <y>": the centre on
//                          the screen of that visible widget, in the window,
//                          the builder or its snippet list
//   content                reports "content <text>"
//   focus                  reports "focus <object name>" of the focused widget
//   set <text> <from> <to> puts the text in the field and selects the
//                          UTF-16 positions from..to
//   state <name>           puts the open builder in a state of the screenshots
//   screenshot <path>      saves the screen around the window and the builder
//                          as a PNG; reports "screenshot <path>"
// reports:
//   ready                  the window is shown and active
//   shown <ms>             the builder was painted, ms after the button went down
//   inserted <text>        the builder inserted; the field now holds the text
//   cancelled, closed      the builder's Cancel ran; the builder closed

#include "e2e/HostChannel.h"
#include "ui/editor/builder/MacroBuilderPopover.h"
#include "ui/editor/model/SnippetEditorState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QList<Snippet> library()
{
    QList<Snippet> snippets;
    snippets.reserve(10'000);
    for (int i = 0; i < 10'000; ++i) {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.abbreviation = i == 0 ? QStringLiteral(";sig") : QStringLiteral(";s%1").arg(i);
        snippet.label = i == 0 ? QStringLiteral("Signature") : QStringLiteral("Snippet %1").arg(i);
        snippet.content = QStringLiteral("Best regards");
        snippets.append(snippet);
    }
    return snippets;
}

// Reports once when the builder has been painted the first time.
class FirstPaint final : public QObject
{
public:
    FirstPaint(QObject *parent, QElapsedTimer since)
        : QObject(parent)
        , m_since(since)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            // Runs once the paint has been delivered.
            QTimer::singleShot(0, this, [this] { report(QStringLiteral("shown %1").arg(m_since.elapsed())); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_since;
    bool m_reported = false;
};

void putInState(MacroBuilderPopover &popover, const QString &name)
{
    MacroBuilderState &state = popover.state();
    const auto kind = fromRawValue<MacroBuilderKind>(name);
    if (kind) {
        state.edit([&](MacroBuilderDraft &draft) { draft.kind = *kind; });
    } else if (name == u"offset") {
        state.edit([](MacroBuilderDraft &draft) {
            draft.kind = MacroBuilderKind::DateMath;
            draft.dateFormatPreset = DateFormatPreset::DefaultFormat;
            draft.dateUseOffset = true;
            draft.dateOffsetDirection = DateOffsetDirection::Subtract;
            draft.dateOffsetValue = 2;
            draft.dateOffsetUnit = DateOffsetUnit::Weeks;
        });
    } else if (name == u"custom-format") {
        state.edit([](MacroBuilderDraft &draft) {
            draft.kind = MacroBuilderKind::DateMath;
            draft.dateUseOffset = false;
            draft.dateFormatPreset = DateFormatPreset::Custom;
            draft.dateCustomFormat = QStringLiteral("%A, %d %B %Y");
        });
    } else if (name == u"pending-option") {
        state.edit([](MacroBuilderDraft &draft) {
            draft.kind = MacroBuilderKind::SelectDropdown;
            draft.selectLabel = QStringLiteral("Priority");
        });
        state.setNewOptionText(QStringLiteral("Urgent"));
    } else if (name == u"braces-refused") {
        state.edit([](MacroBuilderDraft &draft) {
            draft.kind = MacroBuilderKind::TextInput;
            draft.inputLabel = QStringLiteral("Name {first}");
        });
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QList<Snippet> snippets = library();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Macro builder host"));
    auto *layout = new QVBoxLayout(&window);
    auto *content = new QPlainTextEdit;
    content->setObjectName(QStringLiteral("snippet-content-editor"));
    layout->addWidget(content);
    auto *button = new QPushButton(QStringLiteral("Insert Macro..."));
    button->setObjectName(QStringLiteral("macro-builder-button"));
    layout->addWidget(button, 0, Qt::AlignLeft);
    window.resize(520, 220);
    window.move(40, 40);

    QPointer<MacroBuilderPopover> popover;
    QElapsedTimer pressedAt;
    QObject::connect(button, &QPushButton::pressed, [&] { pressedAt.start(); });
    QObject::connect(button, &QPushButton::clicked, [&] {
        const QString text = content->toPlainText();
        const QTextCursor cursor = content->textCursor();
        const std::optional<SnippetEditorState::EditorTextSelection> selection
            = SnippetEditorState::editorSelection(cursor.selectionStart(), cursor.selectionEnd(), text);
        const auto insert = [&, selection, text](const QString &macro) {
            const SnippetEditorState::MacroInsertion insertion
                = SnippetEditorState::insertMacro(macro, text, selection);
            content->setPlainText(insertion.text);
            const SnippetEditorState::TextPositionRange range = SnippetEditorState::clampedRange(
                insertion.selection.location, insertion.selection.length, insertion.text);
            QTextCursor placed(content->document());
            placed.setPosition(int(range.lower));
            placed.setPosition(int(range.upper), QTextCursor::KeepAnchor);
            content->setTextCursor(placed);
            popover->close();
            report(QStringLiteral("inserted ") + encoded(insertion.text));
        };
        const auto cancel = [&] {
            popover->close();
            report(QStringLiteral("cancelled"));
        };
        popover = new MacroBuilderPopover(
            text, SnippetEditorState::selectedText(text, selection), snippets, true, insert, cancel, &window);
        popover->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(popover, &QObject::destroyed, [] { report(QStringLiteral("closed")); });
        popover->installEventFilter(new FirstPaint(popover, pressedAt));
        popover->popUnder(button);
    });

    const CommandInput input([&](const QStringList &command) {
        const QString verb = command.value(0);
        const QString argument = decoded(command.value(1));
        if (verb == u"where") {
            reportCentre(command[1], visibleWidget(argument));
        } else if (verb == u"focus") {
            const QWidget *focused = QApplication::focusWidget();
            report(QStringLiteral("focus ") + (focused ? focused->objectName() : QStringLiteral("none")));
        } else if (verb == u"content") {
            report(QStringLiteral("content ") + encoded(content->toPlainText()));
        } else if (verb == u"set" && command.size() == 4) {
            content->setPlainText(argument);
            QTextCursor cursor(content->document());
            cursor.setPosition(command[2].toInt());
            cursor.setPosition(command[3].toInt(), QTextCursor::KeepAnchor);
            content->setTextCursor(cursor);
            report(QStringLiteral("set"));
        } else if (verb == u"state" && popover) {
            putInState(*popover, argument);
            report(QStringLiteral("state ") + command[1]);
        } else if (verb == u"screenshot") {
            QRect area = window.frameGeometry();
            if (popover && popover->isVisible())
                area |= popover->frameGeometry();
            const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            reportSaved(shot, argument, command[1]);
        } else {
            report(QStringLiteral("error unknown command"));
        }
    });
    showAndReportReadyWhenActive(window);
    return application.exec();
}
