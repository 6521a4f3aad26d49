#pragma once

#include "platform/AccessibilityProvider.h"

#include <memory>

// Accessibility of an X11 session through AT-SPI 2.
//
// Trusted means the program can do its work: the X display offers RECORD
// (to watch keys) and XTEST (to type), and the session's AT-SPI bus answers
// with accessibility enabled (org.a11y.Status), so that applications publish
// their elements. Without an X display (a Wayland session) it is never
// trusted. Asking for the trust enables accessibility for the session, as
// assistive technologies do.
//
// The focused element follows the applications' focus events; element reads
// are D-Bus calls to the element's application, each given up after 0.1 s.
class AtspiAccessibilityProvider final : public AccessibilityProvider
{
    Q_OBJECT

public:
    explicit AtspiAccessibilityProvider(QObject *parent = nullptr);
    ~AtspiAccessibilityProvider() override;

    bool isTrusted() override;
    void requestTrust() override;

    QCoro::Task<std::optional<QString>> selectedText(AccessibleElement element) override;
    QCoro::Task<std::optional<TextRange>> selectedRange(AccessibleElement element) override;
    QCoro::Task<std::optional<int>> caretOffset(AccessibleElement element) override;

private:
    struct Private;

    void startFocusTracking();
    void handleFocusChange(void *accessible, bool focused);

    std::unique_ptr<Private> d;
};
