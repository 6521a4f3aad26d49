#include "ui/library/UnsavedSnippets.h"

#include "storage/SnippetStore.h"
#include "ui/library/Confirmation.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace UnsavedSnippets {

bool isUnsaved(const Snippet &snippet)
{
    return !Snippet::isValidAbbreviation(snippet.abbreviation);
}

QList<Snippet> in(const SnippetStore &store)
{
    QList<Snippet> unsaved = store.activeSnippets();
    unsaved.removeIf([](const Snippet &snippet) { return !isUnsaved(snippet); });
    return unsaved;
}

QString notice()
{
    return QCoreApplication::translate("UnsavedSnippets", "Not saved until it has an abbreviation");
}

void quitOrAsk(const SnippetStore &store, QWidget *parent, std::function<void()> quit,
    std::function<void(const Snippet &)> keepEditing)
{
    const QList<Snippet> unsaved = in(store);
    if (unsaved.isEmpty()) {
        quit();
        return;
    }
    const QString message = unsaved.size() == 1
        ? QCoreApplication::translate("UnsavedSnippets",
            "\"%1\" has no abbreviation, so it is not saved. Give it an abbreviation to keep it, or discard it "
            "and quit.")
              .arg(unsaved.first().displayTitle())
        : QCoreApplication::translate("UnsavedSnippets",
            "%1 snippets have no abbreviation, so they are not saved. Give them an abbreviation to keep them, "
            "or discard them and quit.")
              .arg(unsaved.size());
    QMessageBox *box
        = askToConfirm(parent, QCoreApplication::translate("UnsavedSnippets", "Quit with Unsaved Snippets?"), message,
            QCoreApplication::translate("UnsavedSnippets", "Discard"), std::move(quit));
    box->setObjectName(QStringLiteral("unsaved-snippets-alert"));
    QAbstractButton *stay = box->button(QMessageBox::Cancel);
    stay->setText(QCoreApplication::translate("UnsavedSnippets", "Keep Editing"));
    QObject::connect(stay, &QAbstractButton::clicked, box,
        [keepEditing = std::move(keepEditing), first = unsaved.first()] { keepEditing(first); });
}

} // namespace UnsavedSnippets
