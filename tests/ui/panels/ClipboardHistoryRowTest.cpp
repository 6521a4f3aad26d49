#include "ui/panels/ClipboardHistoryRow.h"

#include "testsupport/QtPrinters.h"
#include "ui/panels/RelativeAge.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <iostream>

namespace {

const QDateTime copiedAt(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);

ClipboardHistoryItem copied(const QString &content)
{
    return {.id = QUuid::createUuid(), .content = content, .timestamp = copiedAt, .sourceAppName = u"Editor"_qs};
}

// The row drawn as the panel draws it.
void draw(ClipboardHistoryRow &row, const QString &state)
{
    const QString path = QCoreApplication::applicationDirPath() + u"/clipboard-row-"_qs + state + u".png"_qs;
    EXPECT_TRUE(row.grab().save(path));
    std::cout << "screenshot: " << path.toStdString() << std::endl;
}

// A row drawn later shows the age at that moment, to assistive
// technologies too.
TEST(ClipboardHistoryRowTest, TheAgeIsWorkedOutWhenTheRowIsDrawn)
{
    QDateTime now = copiedAt.addSecs(5 * 60);
    ClipboardHistoryRow row(copied(u"Hello"_qs), true, [&now] { return now; });
    row.resize(400, row.sizeHint().height());
    draw(row, u"five-minutes"_qs);
    const auto *age = row.findChild<QLabel *>(u"row-age"_qs);
    ASSERT_TRUE(age);
    const QString first = age->text();
    EXPECT_EQ(first, RelativeAge::shortText(copiedAt, now));

    now = now.addSecs(2 * 60 * 60);
    draw(row, u"two-hours"_qs);
    EXPECT_NE(age->text(), first);
    EXPECT_EQ(age->text(), RelativeAge::shortText(copiedAt, now));
    EXPECT_TRUE(row.accessibleName().contains(age->text())) << row.accessibleName().toStdString();
}

// Accents above capitals reach higher than the font's ascent in many faces:
// the preview's line has room for them.
TEST(ClipboardHistoryRowTest, CapitalAccentsAreNotClipped)
{
    const QString text = u"Grüße ÄÖÜ café"_qs;
    const QDateTime now = copiedAt;
    ClipboardHistoryRow row(copied(text), true, [now] { return now; });
    row.resize(400, row.sizeHint().height());
    draw(row, u"accents"_qs);
    const auto *preview = row.findChild<QLabel *>(u"row-preview"_qs);
    ASSERT_TRUE(preview);
    const QFontMetrics metrics(preview->font());
    // Where the label's single line puts its baseline: centred by line height.
    const QRect line = preview->contentsRect();
    const int baseline = line.top() + (line.height() - metrics.height()) / 2 + metrics.ascent();
    const QRect ink = metrics.tightBoundingRect(text).translated(line.left(), baseline);
    EXPECT_GE(ink.top(), 0) << "accents inside the label, which is " << preview->height() << " high";
    EXPECT_LE(ink.bottom(), preview->height() - 1);
    EXPECT_GE(preview->mapTo(&row, ink.topLeft()).y(), 0) << "and inside the row";
}

} // namespace
