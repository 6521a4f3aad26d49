#pragma once

#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakePasteboard.h"
#include "ui/editor/SnippetEditor.h"
#include "ui/editor/model/EditorLibraryFixture.h"

#include "EditorScreenshot.h"

#include <QPointer>

// A snippet editor over a real store with in-memory files, as the host would
// build it for one snippet of the library.
class EditorFixture : public EditorLibraryFixture
{
protected:
    static constexpr std::chrono::milliseconds focusDelay {10};

    void TearDown() override
    {
        delete editor.data();
        EditorLibraryFixture::TearDown();
    }

    SnippetEditor &openEditor(const Snippet &snippet)
    {
        makeEditor(snippet).show();
        return *editor;
    }

    // Made and sized, not yet on screen.
    SnippetEditor &makeEditor(const Snippet &snippet)
    {
        editor = new SnippetEditor(SnippetEditor::Collaborators {
            .binding = bind(snippet),
            .settings = *settings,
            .pasteboard = pasteboard,
            .onDelete = [this] { ++deletes; },
            .onCopy = [this] { ++copies; },
            .focusDelay = focusDelay,
        });
        editor->resize(640, 900);
        return *editor;
    }

    template <typename Widget> Widget &find(const QString &name) const
    {
        auto *widget = editor->findChild<Widget *>(name);
        if (!widget)
            throw std::runtime_error("no " + name.toStdString());
        return *widget;
    }

    Snippet current() const { return editor->binding().snippet(); }

    static void saveScreenshot(QWidget &widget, const QString &state) { saveEditorScreenshot(widget, state); }

    FakeEventLog log;
    FakePasteboard pasteboard {log};
    QPointer<SnippetEditor> editor;
    int deletes = 0;
    int copies = 0;
};
