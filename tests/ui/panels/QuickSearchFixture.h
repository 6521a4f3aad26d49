#pragma once

#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"
#include "ui/panels/QuickSearchViewModel.h"

#include <memory>

// Quick Search over a real store holding the test's library, with the
// accessibility grant as the test sets it; chosen snippets are noted by
// abbreviation instead of being expanded.
class QuickSearchFixture : public IsolatedDataTest
{
protected:
    static constexpr std::chrono::milliseconds debounce {20};

    void TearDown() override
    {
        model.reset();
        library.reset();
        IsolatedDataTest::TearDown();
    }

    void load(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups = {})
    {
        provider.trusted = trusted;
        accessibility = std::make_unique<AccessibilityService>(provider);
        library = std::make_unique<LoadedLibraryStores>(snippets, groups);
        ASSERT_TRUE(library->loaded);
        model = std::make_unique<QuickSearchViewModel>(
            QuickSearchViewModel::Collaborators {*library->store, *accessibility, activation(), debounce, copying()});
    }

    QuickSearchViewModel::ActivateSnippet activation()
    {
        return [this](Snippet snippet) -> QCoro::Task<> {
            activated << snippet.abbreviation;
            co_return;
        };
    }

    QuickSearchViewModel::ActivateSnippet copying()
    {
        return [this](Snippet snippet) -> QCoro::Task<> {
            copied << snippet.abbreviation;
            co_return;
        };
    }

    static Snippet titled(const QString &abbreviation, const QString &label, const QString &content = u"-"_qs)
    {
        Snippet snippet = SnippetFixtures::snippet(abbreviation, content);
        snippet.label = label;
        return snippet;
    }

    QStringList shown() const { return SnippetFixtures::abbreviations(model->filteredSnippets().toList()); }

    bool trusted = true;
    FakeAccessibilityProvider provider;
    std::unique_ptr<AccessibilityService> accessibility;
    std::unique_ptr<LoadedLibraryStores> library;
    std::unique_ptr<QuickSearchViewModel> model;
    QStringList activated;
    QStringList copied;
};
