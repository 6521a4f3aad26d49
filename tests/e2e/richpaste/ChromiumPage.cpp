#include "e2e/richpaste/ChromiumPage.h"

#include "app/ApplicationServices.h"
#include "expansion/AccessibilityService.h"
#include "platform/Workspace.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"
#include "testsupport/TestTimeScale.h"
#include "testsupport/VisibleWindows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace RichPaste {

namespace {

using namespace std::chrono_literals;

const QString pageTitle = QStringLiteral("Verbatix paste target");
// The page's font (PasteTarget.html), as the browser names it.
const QString pageFont = QStringLiteral("\"DejaVu Serif\" 20px rgb(16, 32, 48)");

int indexOf(Field field)
{
    return field == Field::richBox ? 0 : 1;
}

// Where to click into each field, in the window: the fields fill 0-40 % and
// 50-90 % of the page, under the title bar that Chromium draws itself.
int clickHeight(Field field)
{
    return field == Field::richBox ? 140 : 420;
}

// Chromium writes a console message as
// [...:INFO:CONSOLE:6] "report %7B...%7D", source: file:///... (6)
std::optional<QJsonObject> pageMessage(const QByteArray &line, const char *kind)
{
    const QByteArray prefix = QByteArray("\"") + kind + ' ';
    const qsizetype start = line.indexOf(prefix);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + prefix.size();
    const QByteArray encoded = line.mid(from, line.indexOf('"', from) - from);
    return QJsonDocument::fromJson(QByteArray::fromPercentEncoding(encoded)).object();
}

Field fieldOf(const QJsonObject &message)
{
    return message.value(u"field").toString() == u"richBox" ? Field::richBox : Field::plainBox;
}

QStringList stringsOf(const QJsonValue &array)
{
    QStringList strings;
    for (const QJsonValue string : array.toArray())
        strings.append(string.toString());
    return strings;
}

} // namespace

bool ChromiumPage::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty();
}

ChromiumPage::ChromiumPage(const DesktopSession &session)
    : m_session(session)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (program.isEmpty()) {
        m_startFailure = QStringLiteral("Chromium is not installed (scripts/install-deps installs it)");
        return;
    }
    if (!m_profile.isValid()) {
        m_startFailure = QStringLiteral("no folder for Chromium's profile");
        return;
    }
    m_process.setProcessEnvironment(session.environment());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { readLog(); });
    m_process.start(program,
        {QStringLiteral("--user-data-dir=") + m_profile.path(), QStringLiteral("--no-first-run"),
            QStringLiteral("--no-default-browser-check"),
            // Chromium's sandbox does not run as root, as CI runs; the page
            // is the test's own file and nothing else is loaded.
            QStringLiteral("--no-sandbox"),
            // The throwaway profile asks no keyring for its passwords.
            QStringLiteral("--password-store=basic"),
            // The page's console, which carries its reports, on standard error.
            QStringLiteral("--enable-logging=stderr"), QStringLiteral("--ozone-platform=x11"),
            QStringLiteral("--window-position=0,0"), QStringLiteral("--window-size=800,600"),
            QStringLiteral("--app=") + QUrl::fromLocalFile(QStringLiteral(VERBATIX_PASTE_TARGET_PAGE)).toString()});
    // Each field reports once when the page is shown.
    const bool shown
        = waitUntil([this] { return m_reportCount >= 2 || m_process.state() == QProcess::NotRunning; }, 60s);
    if (!shown || m_process.state() == QProcess::NotRunning)
        m_startFailure = QStringLiteral("Chromium did not show the page: ") + QString::fromUtf8(m_log.right(2000));
}

ChromiumPage::~ChromiumPage()
{
    if (m_process.state() != QProcess::NotRunning)
        stopHelperProcess(m_process);
}

FieldReport ChromiumPage::report(Field field) const
{
    return m_reports[indexOf(field)];
}

QStringList ChromiumPage::takeEdits(Field field)
{
    return std::exchange(m_edits[indexOf(field)], {});
}

bool ChromiumPage::click(Field field)
{
    const unsigned long page = waitForVisibleWindow(WindowTrait::Name, QLatin1Char('^') + pageTitle + QLatin1Char('$'));
    if (!page)
        return false;
    const QString window = QString::number(page);
    // Chromium may hand a click to the page only after keys typed after it:
    // they would land where the click then puts the caret.
    const int clicksBefore = report(field).clicks;
    const QString failure = m_session.run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("mousemove"),
            QStringLiteral("--window"), window, QStringLiteral("400"), QString::number(clickHeight(field)),
            QStringLiteral("click"), QStringLiteral("1")});
    return failure.isEmpty()
        && waitUntil([&] { return report(field).clicks > clicksBefore && m_focusedField == field; });
}

void ChromiumPage::readLog()
{
    m_log += m_process.readAllStandardError();
    qsizetype end = 0;
    while ((end = m_log.indexOf('\n')) >= 0) {
        const QByteArray line = m_log.left(end);
        m_log.remove(0, end + 1);
        if (const std::optional<QJsonObject> edit = pageMessage(line, "edit")) {
            m_edits[indexOf(fieldOf(*edit))].append(QStringLiteral("%1 \"%2\" on \"%3\"")
                    .arg(edit->value(u"type").toString(), edit->value(u"data").toString(),
                        edit->value(u"before").toString()));
            continue;
        }
        const std::optional<QJsonObject> message = pageMessage(line, "report");
        if (!message)
            continue;
        const QJsonObject &report = *message;
        const Field field = fieldOf(report);
        FieldReport &kept = m_reports[indexOf(field)];
        kept.focused = report.value(u"focused").toBool();
        kept.text = report.value(u"text").toString();
        kept.boldText = report.value(u"bold").toString();
        kept.clicks = report.value(u"clicks").toInt();
        kept.fonts = stringsOf(report.value(u"fonts"));
        kept.listItems = stringsOf(report.value(u"items"));
        if (kept.focused)
            m_focusedField = field;
        ++m_reportCount;
    }
}

ChromiumField::ChromiumField(
    ChromiumPage &page, Field field, ApplicationServices &services, TypingMatrix::Typist &typist)
    : m_page(page)
    , m_field(field)
    , m_services(services)
    , m_typist(typist)
{ }

ChromiumField::ChromiumField(
    std::unique_ptr<ChromiumPage> page, Field field, ApplicationServices &services, TypingMatrix::Typist &typist)
    : ChromiumField(*page, field, services, typist)
{
    m_ownPage = std::move(page);
}

QString ChromiumField::name() const
{
    return m_field == Field::richBox ? QStringLiteral("Chromium contenteditable") : QStringLiteral("Chromium textarea");
}

bool ChromiumField::prepare(const QString &earlierText)
{
    // The services find Chromium's focused element once Chromium has
    // published its page over accessibility, which a busy machine delays
    // past a first click.
    const qint64 chromium = m_page.processId();
    const auto seen = [&] {
        return waitUntil(
            [&] {
                const std::optional<RunningApplication> &frontmost = m_services.workspace().frontmostApplication();
                const std::optional<AccessibleElement> focused = m_services.accessibility().focusedElement();
                return frontmost && frontmost->processId == chromium && focused && focused->processId() == chromium;
            },
            5s);
    };
    // On a busy machine a key may reach the page before the field has the
    // focus: the field is cleared and typed into again.
    for (int round = 0; round < 3; ++round) {
        bool ready = false;
        for (int attempt = 0; attempt < 5 && !ready; ++attempt)
            ready = m_page.click(m_field) && seen();
        if (!ready)
            return false;
        m_typist.press(QStringLiteral("ctrl+a"));
        m_typist.press(QStringLiteral("BackSpace"));
        m_typist.type(earlierText, 5ms);
        if (waitUntil([&] { return report().text == earlierText; })) {
            // The run's edits are told from here on.
            takeEdits();
            return true;
        }
    }
    return false;
}

QString ChromiumField::finalText(const std::function<bool(const QString &)> &isExpected)
{
    waitUntil([&] { return isExpected(report().text); }, 3s);
    return report().text;
}

bool ChromiumField::showsFormatted(const TypingMatrix::Case &snippet) const
{
    // A textarea holds plain text only: its exact text is the whole check.
    if (m_field == Field::plainBox)
        return true;
    const FieldReport shown = report();
    const bool leavesTheFont = qstrcmp(snippet.name, markdownCase().name) == 0;
    return shown.boldText == u"bold" && (!leavesTheFont || shown.fonts == QStringList {pageFont});
}

const TypingMatrix::Case &markdownCase()
{
    const QList<TypingMatrix::Case> &cases = TypingMatrix::cases();
    return *std::find_if(cases.begin(), cases.end(),
        [](const TypingMatrix::Case &matrixCase) { return qstrcmp(matrixCase.name, "markdown") == 0; });
}

QList<TypingMatrix::Case> richCases()
{
    return {markdownCase(), TypingMatrix::richTextCase()};
}

} // namespace RichPaste
