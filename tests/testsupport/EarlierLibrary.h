#pragma once

#include "model/SnippetVersion.h"
#include "storage/PersistenceService.h"
#include "testsupport/SnippetFixtures.h"

#include <gtest/gtest.h>

// A library as an earlier run left it in the data folder: the snippet ";old"
// in `group`, settings naming the model "old-model" and one version of the
// snippet, each in its own file. For the suites that link the storage.
inline void writeEarlierLibrary(const SnippetGroup &group)
{
    SnippetImageStore images;
    PersistenceService persistence(images);
    Snippet old = SnippetFixtures::snippet(QStringLiteral(";old"));
    old.groupId = group.id;
    AppSettings settings;
    settings.ollamaModel = QStringLiteral("old-model");
    ASSERT_EQ(persistence.saveSnippets({old}), std::nullopt);
    ASSERT_EQ(persistence.saveGroups({group}), std::nullopt);
    ASSERT_EQ(persistence.saveSettings(settings), std::nullopt);
    ASSERT_EQ(persistence.saveVersions({SnippetVersion::make(old, std::nullopt)}), std::nullopt);
}
