#pragma once

#include "model/Snippet.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;

// The detail column while no editor is wired in: "No Selection" without a
// snippet, otherwise the snippet's title, abbreviation and content, read-only.
class SnippetDetailView final : public QWidget
{
    Q_OBJECT

public:
    explicit SnippetDetailView(QWidget *parent = nullptr);

    // Shows the snippet as given (the caller passes the store's current copy).
    void showSnippet(const std::optional<Snippet> &snippet);

private:
    QWidget *m_placeholder;
    QWidget *m_details;
    QLabel *m_title;
    QLabel *m_abbreviation;
    QPlainTextEdit *m_content;
};
