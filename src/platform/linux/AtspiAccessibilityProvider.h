#pragma once

#include "platform/AccessibilityProvider.h"

#include <functional>
#include <memory>

class AtspiLookUpBudget;

// Accessibility of an X11 session through AT-SPI 2.
//
// Trusted means the program can do its work: the X display offers RECORD
// (to watch keys) and XTEST (to type), and the session's AT-SPI bus answers
// with accessibility enabled (org.a11y.Status), so that applications publish
// their elements; a session without any AT-SPI bus is trusted too (nothing
// can be read there, isBusAvailable() is false). Without an X display (a
// Wayland session) it is never trusted. Asking for the trust enables
// accessibility for the session, as assistive technologies do.
//
// The focused element is looked up when the trust arrives, or once the
// process listens to the bus (AtspiListening, which does not hold the main
// thread) if that is later, and then follows the applications' focus events;
// it is dropped when its application leaves the bus. A focus event of a
// process outside the active window asks that process nothing: it is taken
// only if that process's window is the next one to become active (a moment
// without any active window aside) before any other focus event comes. The
// registered applications come from the registry's events. Element reads
// are D-Bus calls to the element's application, each given up after 50 ms;
// those of a focus or activation event, and those of a selection, share one
// look-up's time.
class AtspiAccessibilityProvider final : public AccessibilityProvider
{
    Q_OBJECT

public:
    explicit AtspiAccessibilityProvider(QObject *parent = nullptr);
    ~AtspiAccessibilityProvider() override;

    bool isTrusted() override;
    void requestTrust() override;
    QList<Requirement> missingRequirements() override;

    QCoro::Task<std::optional<QString>> selectedText(AccessibleElement element) override;
    QCoro::Task<std::optional<TextRange>> selectedRange(AccessibleElement element) override;
    QCoro::Task<std::optional<int>> caretOffset(AccessibleElement element) override;
    QCoro::Task<std::optional<QString>> text(AccessibleElement element, TextRange range) override;
    CaretMove setCaretOffset(const AccessibleElement &element, int offset) override;
    bool isSingleLine(const AccessibleElement &element) override;
    FocusLookUp lookUpFocusedElement(qint64 processId) override;

protected:
    void askRoleAgain(const AccessibleElement &element) override;
    // Takes the process's focus announcement that was held back while its
    // window was not yet the active one, when nothing was announced since.
    void activeWindowProcessChanged(qint64 processId) override;

private:
    struct Private;

    void startFocusTracking();
    void handleFocusChange(void *accessible, bool focused);
    void handleWindowActivation(void *window);
    void searchActiveWindowOf(void *application, qint64 processId, const AtspiLookUpBudget &budget);
    // Searches the window for its focused element over the following turns.
    void searchWindow(void *window, qint64 processId);
    void lookUpStartingFocus();
    void takeStartingFocus(void *focused, const AtspiLookUpBudget &budget);
    qint64 processOf(void *accessible, const AtspiLookUpBudget &budget);
    void handleOnceProcessKnown(
        void *accessible, const quint64 &eventsOfItsKind, const std::function<void(void *)> &handle);

    std::unique_ptr<Private> d;
};
