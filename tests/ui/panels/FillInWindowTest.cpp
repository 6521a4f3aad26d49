#include "FillInPanelFixture.h"
#include "FooterHints.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

struct KindCase
{
    const char *kind;
    const char *content;
    const char *controlClass;
    const char *description;
};

class FillInKinds : public FillInPanelFixture, public ::testing::WithParamInterface<KindCase>
{ };

TEST_P(FillInKinds, ShowTheirControlWithItsAccessibleTexts)
{
    if (QString::fromUtf8(GetParam().kind) == u"checkbox") {
        // Only an optional section asks for a checkbox in snippet text;
        // the kind itself can arrive with any default.
        openFields({FillInField::make(FillInField::Checkbox {}, u"Urgent"_qs, u"Urgent"_qs, u"true"_qs)},
            u"!{{input:Urgent}}"_qs, MacroParser::parse(u"!{{input:Urgent}}"_qs));
        ASSERT_TRUE(waitUntilShown());
    } else {
        ASSERT_TRUE(openAndShow(QString::fromUtf8(GetParam().content)));
    }
    QWidget *first = control(0);
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->metaObject()->className(), GetParam().controlClass);
    EXPECT_EQ(first->accessibleName(), model.fields()[0]->name());
    EXPECT_EQ(first->accessibleDescription(), QString::fromUtf8(GetParam().description));
    EXPECT_TRUE(first->hasFocus()) << "the first field takes the focus";
    saveScreenshot(QString::fromUtf8(GetParam().kind));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FillInKinds,
    ::testing::Values(KindCase {"single-line", "Dear {{input:Name}},", "QLineEdit", "Enter a value for Name"},
        KindCase {"multi-line", "{{textarea:Notes}}", "QPlainTextEdit", "Enter text for Notes"},
        KindCase {"dropdown", "{{select:name=Tone:options=warm,formal}} regards", "QComboBox", ""},
        KindCase {"checkbox", "", "QCheckBox", ""},
        KindCase {"optional-section", "Hi{{optional:PS}} P.S.{{/optional}}", "QCheckBox", ""},
        KindCase {"all-together",
            "Dear {{input:Name}}, {{select:name=Tone:options=warm,formal}}\n{{textarea:name=Body:rows=4}}"
            "{{optional:PS}}\nP.S. "
            "{{input:Name}}{{/optional}}",
            "QLineEdit", "Enter a value for Name"}),
    [](const auto &info) {
        QString name = QString::fromUtf8(info.param.kind);
        return name.remove(u'-').toStdString();
    });

TEST_F(FillInPanelFixture, ControlsWriteTheValuesAndThePreviewFollowsEachKeystroke)
{
    ASSERT_TRUE(openAndShow(u"Dear {{input:Name}}, {{select:warm,formal}}{{optional:PS}} P.S.{{/optional}}"_qs));
    ASSERT_EQ(window().rows().size(), 3);
    EXPECT_EQ(window().preview().previewText(), u"Dear , warm"_qs);
    QStringList previews;
    QObject::connect(&model, &FillInViewModel::previewChanged, [&] { previews << window().preview().previewText(); });
    QTest::keyClicks(control(0), u"Ann"_qs);
    EXPECT_EQ(previews, (QStringList {u"Dear A, warm"_qs, u"Dear An, warm"_qs, u"Dear Ann, warm"_qs}));

    qobject_cast<QComboBox *>(control(1))->setCurrentText(u"formal"_qs);
    qobject_cast<QCheckBox *>(control(2))->setChecked(true);
    EXPECT_EQ(window().preview().previewText(), u"Dear Ann, formal P.S."_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(log, QStringList {u"inserted Dear Ann, formal P.S."_qs});
}

// The first field opens with its default selected: typing replaces it.
TEST_F(FillInPanelFixture, TypingReplacesTheFirstFieldsDefault)
{
    ASSERT_TRUE(openAndShow(u"Dear {{input:Name:default=Name}}, {{input:name=City:default=Oslo}}"_qs));
    ASSERT_EQ(QApplication::focusWidget(), control(0));
    QTest::keyClicks(control(0), u"Ann"_qs);
    EXPECT_EQ(window().preview().previewText(), u"Dear Ann, Oslo"_qs);
}

TEST_F(FillInPanelFixture, TheKeyboardMovesThroughFieldsAndButtons)
{
    ASSERT_TRUE(openAndShow(u"{{input:A}} {{textarea:B}} {{select:x,y}}"_qs));
    const auto focused
        = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    EXPECT_EQ(focused(), u"fill-in-text-field"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(log.isEmpty()) << "Return in a line does nothing";
    QStringList order;
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << focused();
    }
    EXPECT_EQ(order,
        (QStringList {u"fill-in-text-area"_qs, u"fill-in-dropdown"_qs, u"fill-in-cancel"_qs, u"fill-in-insert"_qs}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), u"fill-in-cancel"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(log, QStringList {u"cancelled"_qs});
}

// Return does nothing in a line, so the footer names the key that inserts.
TEST_F(FillInPanelFixture, ReturnInATextAreaIsANewLineAndCtrlReturnInserts)
{
    ASSERT_TRUE(openAndShow(u"{{textarea:B}}"_qs));
    EXPECT_EQ(footerHints(*controller.panel()), QStringList {u"Ctrl+Enter Insert"_qs});
    EXPECT_GE(weakestHintContrast(*controller.panel()), readableContrast);
    QTest::keyClicks(control(0), u"a"_qs);
    QTest::keyClick(control(0), Qt::Key_Return);
    QTest::keyClicks(control(0), u"b"_qs);
    QTest::keyClick(control(0), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(log, QStringList {u"inserted a\nb"_qs});
}

// In a form of one-line fields Return in a line inserts, as Ctrl+Return
// does; a text area's Return is its new line, so there only Ctrl+Return
// inserts, from every field. The footer names the keys that insert.
TEST_F(FillInPanelFixture, ReturnInALineInsertsWhereNoFieldIsATextArea)
{
    const struct
    {
        const char *content;
        Qt::KeyboardModifiers modifiers;
        const char *inserted;
    } cases[] = {
        {"Dear {{input:Name}}, {{select:warm,formal}}{{optional:PS}} P.S.{{/optional}}", Qt::NoModifier,
            "inserted Dear Ann, warm"},
        {"Dear {{input:Name}}, {{select:warm,formal}}", Qt::ControlModifier, "inserted Dear Ann, warm"},
        {"Dear {{input:Name}}, {{textarea:Body}}", Qt::NoModifier, nullptr},
        {"Dear {{input:Name}}, {{textarea:Body}}", Qt::ControlModifier, "inserted Dear Ann, "},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.content);
        log.clear();
        ASSERT_TRUE(openAndShow(QString::fromUtf8(step.content)));
        const bool hasTextArea = QString::fromUtf8(step.content).contains(u"textarea"_qs);
        EXPECT_EQ(footerHints(*controller.panel()),
            hasTextArea ? QStringList {u"Ctrl+Enter Insert"_qs}
                        : QStringList({u"Return Insert"_qs, u"Ctrl+Enter Insert"_qs}));
        QTest::keyClicks(control(0), u"Ann"_qs);
        QTest::keyClick(control(0), Qt::Key_Return, step.modifiers);
        EXPECT_EQ(log, step.inserted ? QStringList {QString::fromUtf8(step.inserted)} : QStringList());
        if (!step.inserted)
            model.cancel();
        ASSERT_TRUE(waitUntil([this] { return !controller.panel()->isVisible(); }));
    }
}

TEST_F(FillInPanelFixture, SharedValueKeysShowOneRow)
{
    ASSERT_TRUE(openAndShow(u"{{input:Name}} and {{input:Name}}"_qs));
    EXPECT_EQ(window().rows().size(), 1);
    QTest::keyClicks(control(0), u"Bo"_qs);
    EXPECT_EQ(window().preview().previewText(), u"Bo and Bo"_qs);
}

TEST_F(FillInPanelFixture, AnEmptyPreviewKeepsItsLine)
{
    ASSERT_TRUE(openAndShow(u"{{input:Name}}"_qs));
    const auto *area = window().preview().findChild<QPlainTextEdit *>(u"fill-in-preview"_qs);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->accessibleName(), u"Live Preview"_qs);
    EXPECT_EQ(area->toPlainText(), u" "_qs);
    EXPECT_GE(area->height(), 44);
    EXPECT_LE(area->height(), 100);
}

TEST_F(FillInPanelFixture, SizesFollowTheSnippetAndStayOnScreen)
{
    ASSERT_TRUE(openAndShow(u"{{input:width=10}}{{textarea:rows=5}}{{input:width=9223372036854775807}}"
                            u"{{textarea:rows=-3}}{{input:width=0}}"_qs));
    EXPECT_LE(control(0)->width(), 100);
    EXPECT_GE(control(1)->height(), 100);
    EXPECT_TRUE(controller.panel()->isVisible());
    saveScreenshot(u"extreme-sizes"_qs);

    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    EXPECT_EQ(FillInFieldView::maximumWidth(10, 1920), 100);
    EXPECT_EQ(FillInFieldView::maximumWidth(largest, 1920), 1920);
    EXPECT_EQ(FillInFieldView::maximumWidth(0, 1920), std::nullopt);
    EXPECT_EQ(FillInFieldView::maximumWidth(-4, 1920), std::nullopt);
    EXPECT_EQ(FillInFieldView::minimumHeight(5, 1000), 100);
    EXPECT_EQ(FillInFieldView::minimumHeight(std::nullopt, 1000), 60);
    EXPECT_EQ(FillInFieldView::minimumHeight(0, 1000), 60);
    EXPECT_EQ(FillInFieldView::minimumHeight(largest, 1000), 1000);
}

} // namespace
