#include "ImportFixtures.h"

#include "transfer/EspansoYamlReader.h"
#include "transfer/ImportError.h"

#include <gtest/gtest.h>

namespace {

QList<RawEspansoMatch> read(const char *yaml)
{
    return EspansoYamlReader::parseMatches(QByteArray(yaml), QStringLiteral("match.yml"));
}

QString failure(const QByteArray &yaml)
{
    return importFailure([&] { EspansoYamlReader::parseMatches(yaml, QStringLiteral("match.yml")); });
}

} // namespace

TEST(EspansoYamlReaderTest, ReadsTheMatchListWithTriggersLabelsAndReplacements)
{
    const auto matches = read(R"(
global_vars:
  - name: ignored
    type: echo
matches:
  - trigger: ":sig"   # a comment, not part of the trigger
    replace: "Best\nregards"
  - triggers: [":a", "", ":b,c"]
    label: It's
    replace: |
      line one
      line two
  - trigger: ":t"
    form: 'Name: [[name]]'
  - trigger: ":no"
    image_path: "/tmp/x.png"
)");
    ASSERT_EQ(matches.size(), 4);
    EXPECT_EQ(matches[0].triggers, QStringList {QStringLiteral(":sig")});
    EXPECT_EQ(matches[0].replace, QStringLiteral("Best\nregards"));
    EXPECT_EQ(matches[1].triggers, (QStringList {QStringLiteral(":a"), QStringLiteral(":b,c")}));
    EXPECT_EQ(matches[1].label, QStringLiteral("It's"));
    EXPECT_EQ(matches[1].replace, QStringLiteral("line one\nline two\n"));
    EXPECT_EQ(matches[2].replace, QStringLiteral("Name: [[name]]"));
    EXPECT_FALSE(matches[3].replace);
}

TEST(EspansoYamlReaderTest, KeepsScalarsAsText)
{
    const auto matches = read("- trigger: yes\n  replace: 012\n  label: ~\n");
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].triggers, QStringList {QStringLiteral("yes")});
    EXPECT_EQ(matches[0].replace, QStringLiteral("012"));
    EXPECT_EQ(matches[0].label, QStringLiteral("~"));
}

TEST(EspansoYamlReaderTest, ReadsVariablesWithTheirParams)
{
    const auto matches = read(R"(
matches:
  - trigger: ":d"
    replace: "{{when}} {{pick}}"
    vars:
      - name: when
        type: date
        params:
          format: "%Y-%m-%d"
      - name: pick
        type: choice
        params:
          values:
            - one
            - two
      - type: echo
        params: {echo: dropped}
      - name: pick
        type: random
        params:
          choices: [x, y]
)");
    ASSERT_EQ(matches.size(), 1);
    const auto &variables = matches[0].variables;
    ASSERT_EQ(variables.ownCount(), 2);
    EXPECT_EQ(variables.find(QStringLiteral("when"))->format, QStringLiteral("%Y-%m-%d"));
    EXPECT_EQ(variables.find(QStringLiteral("pick"))->type, QStringLiteral("random"));
    EXPECT_EQ(variables.find(QStringLiteral("pick"))->values, (QStringList {QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(EspansoYamlReaderTest, GivesEveryMatchTheGlobalVariablesUnlessItHasItsOwn)
{
    const auto matches = read(R"(
global_vars:
  - {name: who, type: echo, params: {echo: Ann}}
  - {name: lang, type: choice, params: {values: [{label: English, id: en}, {id: de}]}}
matches:
  - {trigger: ":a", replace: "{{who}}"}
  - trigger: ":b"
    replace: "{{who}}"
    vars:
      - {name: who, type: echo, params: {echo: Bob}}
  - regex: "(?P<n>\\d)x"
    replace: "{{n}}"
)");
    ASSERT_EQ(matches.size(), 3);
    EXPECT_EQ(matches[0].variables.find(QStringLiteral("who"))->echo, QStringLiteral("Ann"));
    EXPECT_EQ(matches[0].variables.find(QStringLiteral("lang"))->values,
        (QStringList {QStringLiteral("en"), QStringLiteral("de")}));
    EXPECT_EQ(matches[1].variables.find(QStringLiteral("who"))->echo, QStringLiteral("Bob"));
    EXPECT_TRUE(matches[2].triggers.isEmpty());
    EXPECT_EQ(matches[2].regex, QStringLiteral("(?P<n>\\d)x"));
}

TEST(EspansoYamlReaderTest, FollowsAliases)
{
    const auto matches = read("matches:\n  - &m {trigger: ':x', replace: shared}\n  - *m\n");
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0], matches[1]);
}

TEST(EspansoYamlReaderTest, RefusesBrokenOrExplosiveDocuments)
{
    QByteArray laughs = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int level = 1; level < 8; ++level)
        laughs += QStringLiteral("a%1: &a%1 [*a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2]\n")
                      .arg(level)
                      .arg(level - 1)
                      .toUtf8();
    const QByteArray deep = "matches: " + QByteArray("[").repeated(70) + QByteArray("]").repeated(70);
    EXPECT_EQ(
        failure(laughs), QStringLiteral("This file is too large to import: it holds more than 1,000,000 values."));
    EXPECT_EQ(
        failure(deep), QStringLiteral("Parse error: The Espanso file 'match.yml' is nested more than 64 levels deep."));
    EXPECT_EQ(failure("matches:\n  - trigger: \"open\n"),
        QStringLiteral(
            "Parse error: The Espanso file 'match.yml' is not valid YAML (line 3: found unexpected end of stream)."));
    EXPECT_EQ(failure("- *nowhere\n"),
        QStringLiteral("Parse error: The Espanso file 'match.yml' refers to an anchor it has not defined."));
}
