/*
 * Checks the grids' column counts, the title and ratio rules and the list models, all in memory.
 * The pure functions are compared with worked values, including input they must hand back
 * unchanged. The model tests read roles by name, and the one for clips also counts the signals
 * between two lists, which shows that an update touches only the row that differs.
 */
#include "features/browser/browser_models.h"

#include "utils/adaptive_padding.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

// One row of the table below: a grid's width in pixels and the columns expected for it.
struct ColumnsCase {
    double width;
    int columns;
};

class GridColumnsTest : public ::testing::TestWithParam<ColumnsCase>
{
};

TEST_P(GridColumnsTest, OnePer190PixelsRoundedHalfAwayFromZero)
{
    EXPECT_EQ(utils::gridColumns(GetParam().width), GetParam().columns)
        << "width " << GetParam().width;
}

INSTANTIATE_TEST_SUITE_P(Widths, GridColumnsTest,
    ::testing::Values(ColumnsCase { 1000, 5 }, ColumnsCase { 1045, 6 }, ColumnsCase { 80, 1 },
        ColumnsCase { 500, 3 }, ColumnsCase { 470, 2 }, ColumnsCase { 570, 3 },
        ColumnsCase { 660, 3 }, ColumnsCase { 665, 4 }, ColumnsCase { 0, 1 },
        ColumnsCase { 94, 1 }));

ClipBasic modelClip(QString name, QString scene = {}, QString shot = {}, QString take = {})
{
    ClipBasic c;
    c.name = std::move(name);
    c.scene = std::move(scene);
    c.shot = std::move(shot);
    c.take = std::move(take);
    // Reads c.name, because the parameter `name` has been moved from by now.
    c.thumb = QStringLiteral("https://thumbs.example/") + c.name;
    return c;
}

TEST(ClipTitle, SceneShotAndTakeOrTheName)
{
    EXPECT_EQ(clipTitle(modelClip(QStringLiteral("A001"), QStringLiteral("12"), QStringLiteral("3"),
                  QStringLiteral("2"))),
        QStringLiteral("12 - 3 - 2"));
    // The empty shot leaves no doubled separator.
    EXPECT_EQ(clipTitle(modelClip(QStringLiteral("A001"), QStringLiteral("12"), {}, QStringLiteral("2"))),
        QStringLiteral("12 - 2"));
    // A scene of "?" counts as none, so the shot is left out too.
    EXPECT_EQ(clipTitle(modelClip(QStringLiteral("A001"), QStringLiteral("?"), QStringLiteral("3"))),
        QStringLiteral("A001"));
    EXPECT_EQ(clipTitle(modelClip(QStringLiteral("A001"), {}, QStringLiteral("3"))),
        QStringLiteral("A001"));
}

TEST(DayTitle, ACalendarDateInTheLocalesPatternElseTheTextItself)
{
    EXPECT_EQ(dayTitle(QStringLiteral("20230315"), QStringLiteral("en_US")),
        QStringLiteral("Wed, Mar 15"));
    EXPECT_EQ(dayTitle(QStringLiteral("2023-03-15"), QStringLiteral("en_US")),
        QStringLiteral("Wed, Mar 15"));
    EXPECT_EQ(dayTitle(QString(), QStringLiteral("en_US")), QString());
    EXPECT_EQ(dayTitle(QStringLiteral("day one"), QStringLiteral("en_US")),
        QStringLiteral("day one"));
    // Eight digits, but month 13 is no calendar date.
    EXPECT_EQ(dayTitle(QStringLiteral("20231345"), QStringLiteral("en_US")),
        QStringLiteral("20231345"));
}

TEST(CellAspectRatio, ThumbnailRatioFirstAndTwoDecimalsOnlyWhereAsked)
{
    projects::Project project = projects::Project::empty();
    project.aspectRatio = 16.0 / 9.0;
    EXPECT_DOUBLE_EQ(cellAspectRatio(project, true), 1.78);
    EXPECT_DOUBLE_EQ(cellAspectRatio(project, false), 16.0 / 9.0);
    // Once set, this ratio wins over 16:9, with or without rounding.
    project.aspectRatioThumbnails = 2.3999;
    EXPECT_DOUBLE_EQ(cellAspectRatio(project, true), 2.4);
    EXPECT_DOUBLE_EQ(cellAspectRatio(project, false), 2.3999);
}

TEST(ClipListModel, AChangedClipIsOneChangedRowAndTheCircledMarkFollowsTheList)
{
    ClipListModel model;
    QList<ClipBasic> clips { modelClip(QStringLiteral("A1"), QStringLiteral("1")),
        modelClip(QStringLiteral("A2"), QStringLiteral("1")),
        modelClip(QStringLiteral("A3"), QStringLiteral("2")) };
    // Loaded before the tester and the spies exist, so they see the second list only.
    model.setClips(clips);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_FALSE(model.anyCircled());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy circled(&model, &ClipListModel::anyCircledChanged);

    // Changes the test's own list; the model learns of it with the next setClips(), where the
    // clips in rows 0 and 2 are equal in value to the old ones.
    clips[1].circled = true;
    model.setClips(clips);

    // One signal whose first and last row are both 1, so the neighbours aren't redrawn.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_TRUE(model.anyCircled());
    EXPECT_EQ(circled.size(), 1);
    // With neither shot nor take, the title is the scene alone.
    EXPECT_EQ(model.value(0, "title").toString(), QStringLiteral("1"));
}

TEST(DateListModel, TitlesTheDaysInTheGivenLocale)
{
    // Fixes the locale, so the title doesn't depend on the machine.
    DateListModel model([] { return QStringLiteral("en_US"); });
    Date day;
    day.date = QStringLiteral("20230315");
    day.preview = QStringLiteral("https://p");
    day.count = 4;
    day.cameras = { QStringLiteral("A"), QStringLiteral("B") };
    model.setItems({ day });
    EXPECT_EQ(model.value(0, "title").toString(), QStringLiteral("Wed, Mar 15"));
    EXPECT_EQ(model.value(0, "cameras").toStringList(), day.cameras);
}

} // namespace
} // namespace kestrane::browser
