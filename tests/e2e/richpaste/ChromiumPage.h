#pragma once

#include "e2e/typingmatrix/TypingMatrix.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class ApplicationServices;
class DesktopSession;

// Rich pastes into a browser: Chromium showing a page with a rich field and
// a plain one (PasteTarget.html), typed into by the typing matrix's runs.
namespace RichPaste {

enum class Field { richBox, plainBox };

// What the page last said about one of its fields.
struct FieldReport
{
    bool focused = false;
    QString text;
    // The part of the text shown bold.
    QString boldText;
    // The fonts its text is shown in, "<family> <size> <colour>".
    QStringList fonts;
    // The texts of its list items, which `text` shows without their marks.
    QStringList listItems;
    // The clicks the field has handled.
    int clicks = 0;
};

// Chromium as a user starts it, headful on the tests' desktop, in an
// application window of its own with a throwaway profile, showing the page.
// It follows the page's reports on Chromium's log.
class ChromiumPage
{
public:
    explicit ChromiumPage(const DesktopSession &session);
    ~ChromiumPage();
    ChromiumPage(const ChromiumPage &) = delete;
    ChromiumPage &operator=(const ChromiumPage &) = delete;

    // Whether the chromium program is on the path.
    static bool isInstalled();

    // Empty when the page is shown; else why not.
    const QString &startFailure() const { return m_startFailure; }
    qint64 processId() const { return m_process.processId(); }
    FieldReport report(Field field) const;
    // The edits the page reported for the field since the last call, one
    // line each: the kind of edit, the text it types and the text before it.
    QStringList takeEdits(Field field);
    // Activates the window and clicks into the field; true once the page
    // says that the field has handled the click and has the focus.
    bool click(Field field);

private:
    void readLog();

    const DesktopSession &m_session;
    QTemporaryDir m_profile;
    QProcess m_process;
    QString m_startFailure;
    QByteArray m_log;
    FieldReport m_reports[2];
    QStringList m_edits[2];
    int m_reportCount = 0;
    std::optional<Field> m_focusedField;
};

// A field of the page, for the typing matrix's runs. The expansion and the
// text typed on must land in it, and the services must see it as the
// focused element of Chromium before a run types.
class ChromiumField final : public TypingMatrix::Target
{
public:
    ChromiumField(ChromiumPage &page, Field field, ApplicationServices &services, TypingMatrix::Typist &typist);
    // A field of a page of its own, which ends with it: where a row takes
    // its target alone.
    ChromiumField(
        std::unique_ptr<ChromiumPage> page, Field field, ApplicationServices &services, TypingMatrix::Typist &typist);

    QString name() const override;
    bool isMultiLine() const override { return true; }
    QString startFailure() const override { return m_page.startFailure(); }
    bool prepare(const QString &earlierText) override;
    QString finalText(const std::function<bool(const QString &)> &isExpected) override;
    QString earlierText() const override { return QStringLiteral("earlier "); }

    // Whether the field shows a rich snippet ("bold" in bold, then " text")
    // as it should: the rich field with "bold" alone in bold, the plain
    // field as plain text. Markdown leaves the font to the page: all of the
    // rich field's text is in the page's font then.
    bool showsFormatted(const TypingMatrix::Case &snippet) const;
    FieldReport report() const { return m_page.report(m_field); }
    QStringList takeEdits() { return m_page.takeEdits(m_field); }

private:
    std::unique_ptr<ChromiumPage> m_ownPage;
    ChromiumPage &m_page;
    Field m_field;
    ApplicationServices &m_services;
    TypingMatrix::Typist &m_typist;
};

// The typing matrix's Markdown snippet.
const TypingMatrix::Case &markdownCase();
// The snippets that paste rich content: Markdown, Rich Text.
QList<TypingMatrix::Case> richCases();

} // namespace RichPaste
