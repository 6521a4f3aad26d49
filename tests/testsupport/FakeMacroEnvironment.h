#pragma once

#include "base/UnicodeText.h"
#include "macros/MacroEvaluator.h"
#include "macros/SnippetLookup.h"
#include "platform/fake/FakeOnDeviceModel.h"
#include "platform/fake/FakeScriptService.h"
#include "providers/AIService.h"
#include "providers/JavaScriptRunner.h"

#include <QDateTime>
#include <QHash>

// Snippets by abbreviation, standing in for the library, which compares
// abbreviations canonically.
class TableSnippetLookup final : public SnippetLookup
{
public:
    void add(const QString &abbreviation, const QString &content, ContentType type = ContentType::PlainText)
    {
        Snippet snippet;
        snippet.abbreviation = abbreviation;
        snippet.content = content;
        snippet.contentType = type;
        m_snippets.insert(UnicodeText::canonicalKey(abbreviation), snippet);
    }
    std::optional<Snippet> enabledSnippet(const QString &abbreviation) const override
    {
        const auto found = m_snippets.constFind(UnicodeText::canonicalKey(abbreviation));
        return found == m_snippets.cend() ? std::nullopt : std::optional<Snippet>(*found);
    }

private:
    QHash<QString, Snippet> m_snippets;
};

// The outside world of a macro evaluation made of fakes that answer at once:
// a fixed clock (Saturday 31 January 2026, 10:15:30 in Berlin, English), a
// scripted clipboard and selection, scripts that echo themselves, a counter
// as the random source, and the on-device model as the AI provider. Header
// only, so that tests, benchmarks and fuzz targets share it; they link
// verbatix_macros and verbatix_platform_fake.
struct FakeMacroEnvironment
{
    FakeMacroEnvironment()
    {
        onDevice.setReply(u"answer"_qs);
        settings.aiProvider = AIProvider::AppleIntelligence;
    }

    MacroEvaluator::Services services()
    {
        MacroEvaluator::Services services;
        services.dates = DateEnvironment::fixed(
            QDateTime::fromString(u"2026-01-31T09:15:30Z"_qs, Qt::ISODate), "en_US", "Europe/Berlin");
        services.values = {[this] { return QtFuture::makeReadyFuture(clipboard); }, [this] { return readSelection(); },
            &runner, [this] { return nextRandom += 0x1234567890ABCDEFull; }};
        services.ai = &ai;
        services.settings = [this] { return settings; };
        return services;
    }

    QCoro::Task<std::optional<QString>> readSelection()
    {
        ++selectionReads;
        co_return selection;
    }

    QString clipboard;
    // What the frontmost application's field has selected; none when it
    // cannot be read.
    std::optional<QString> selection;
    int selectionReads = 0;
    FakeScriptService scripts;
    JavaScriptRunSlots runSlots {4};
    JavaScriptRunner runner {
        scripts.connector(), [] { return QtFuture::makeReadyFuture(QString()); }, std::chrono::seconds(60), runSlots};
    quint64 nextRandom = 0;
    FakeOnDeviceModel onDevice;
    AIService ai {onDevice};
    AppSettings settings;
    TableSnippetLookup snippets;
};
