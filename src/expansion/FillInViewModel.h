#pragma once

#include "expansion/FillInFieldViewModel.h"
#include "expansion/FillInRendering.h"
#include "macros/EvaluationContext.h"
#include "macros/FillInField.h"
#include "macros/ParsedMacro.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The state behind the fill-in panel: one open request at a time (the fields
// to ask, the snippet's text and macros, the context of its first
// evaluation and the engine's two continuations), one editable value per
// value key, a live preview, and the hand-back of the answers. It never
// inserts anything itself: Insert hands the engine the final text and the
// values, Cancel tells it that nothing is to be inserted. Each request ends
// in exactly one of the two callbacks, once. Main thread only.
class FillInViewModel final : public QObject
{
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(const QString &finalText, const QHash<QString, QString> &values)>;
    using CancelHandler = std::function<void()>;

    explicit FillInViewModel(QObject *parent = nullptr);
    ~FillInViewModel() override;

    // One per distinct value key, in the order the keys first occur.
    const QList<FillInFieldViewModel *> &fields() const { return m_fields; }
    // True while a request is open; the panel follows it.
    bool isPresented() const { return m_isPresented; }
    const QString &originalContent() const { return m_originalContent; }
    const QList<ParsedMacro> &parsedMacros() const { return m_parsedMacros; }
    const std::optional<EvaluationContext> &evaluationContext() const { return m_evaluationContext; }

    // Opens a request: the fields of the first evaluation, the snippet text
    // it evaluated with that evaluation's macros and context. A request that
    // is still open is cancelled first, so its caller is not left waiting.
    void presentFields(QList<FillInField> fields, QString text, QList<ParsedMacro> macros,
        std::optional<EvaluationContext> context, CancelHandler onCancel, CompletionHandler onComplete);

    // The expansion as it would read with the current values; rebuilt on
    // every call, nested snippets included. previewChanged() says when it
    // may read differently.
    QString previewText() const;

    // Insert: builds the final text and the values by value key, closes the
    // request and calls the completion callback (the request's state is
    // still readable then), then returns to idle.
    void submit();
    // Cancel: closes the request, returns to idle, then calls the cancel
    // callback.
    void cancel();

    // Said by the panel once it is gone and the window it opened over is
    // active again; the engine inserts only after that.
    void reportPanelClosed() { emit panelClosed(); }

    // Said by the panel for each key press it receives, with the text it
    // typed (none for a key that types nothing), so that the engine can tell
    // which of the keys typed after the abbreviation reached the panel and
    // which the application.
    void noteKeyTypedInPanel(const QString &text);
    const QStringList &keysTypedInPanel() const { return m_keysTypedInPanel; }
    // Said by the panel's window (by its native id) when the toolkit gives
    // it the keyboard, a moment before the display sends it keys.
    void notePanelHasKeyboard(quint64 window) { emit panelHasKeyboard(window); }

signals:
    void fieldsChanged();
    void isPresentedChanged();
    void previewChanged();
    void panelClosed();
    void panelHasKeyboard(quint64 window);

private:
    FillInAnswers answers() const;
    void setPresented(bool presented);
    void setFields(QList<FillInFieldViewModel *> fields);
    void resetToIdle();

    QList<FillInFieldViewModel *> m_fields;
    bool m_isPresented = false;
    CompletionHandler m_onComplete;
    CancelHandler m_onCancel;
    QString m_originalContent;
    QList<ParsedMacro> m_parsedMacros;
    std::optional<EvaluationContext> m_evaluationContext;
    // Counts opened requests, so that a callback which opens the next one
    // does not see it reset under it.
    quint64 m_requestNumber = 0;
    QStringList m_keysTypedInPanel;
};
