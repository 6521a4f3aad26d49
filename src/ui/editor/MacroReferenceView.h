#pragma once

#include "ui/editor/RoundedPanel.h"

#include <functional>

class QToolButton;

// The collapsible reference of the macro language: example macros in four
// categories, each inserted at the cursor when clicked, a button that opens
// the guided builder when the caller offers one, and the date format codes.
// Starts collapsed.
class MacroReferenceView final : public RoundedPanel
{
    Q_OBJECT

public:
    // No onOpenBuilder: no builder button.
    MacroReferenceView(std::function<void(const QString &syntax)> onInsert, std::function<void()> onOpenBuilder,
        QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);

private:
    QWidget *makeContents();

    std::function<void(const QString &)> m_onInsert;
    std::function<void()> m_onOpenBuilder;
    QToolButton *m_disclosure;
    QWidget *m_contents = nullptr;
};
