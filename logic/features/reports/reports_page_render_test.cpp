// The reports page loaded from the module into a window over a state holder on fake
// repositories: no QML warnings, the days and reels it shows, the administrator's dimming and the
// missing-clips dialog. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "features/reports/reports_page_model.h"

#include "repositories/testing/fake_project_clips.h"
#include "utils/testing/screen_test.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace kestrane::reports
{
namespace
{

browser::ClipWithDetails demoClip(const QString &name, const QString &day, const QString &date,
    bool online, double duration = 3.0)
{
    browser::ClipWithDetails c;
    c.name = name;
    // The reel is the first four characters of the clip name: "A001C001" belongs to reel "A001".
    c.reelName = name.left(4);
    c.libraryPath = QStringLiteral("Library/") + day + QLatin1Char('/');
    c.date = date;
    c.duration = duration;
    // Every clip has the same size, so the expected totals below are multiples of 1.2 GB.
    c.fileSize = 1200000000;
    c.h264 = online ? QStringLiteral("https://h/") + name : QString();
    return c;
}

class ReportsScreen : public test_support::PageScreenTest
{
protected:
    ReportsScreen() { current.setCurrentUserId(QStringLiteral("u1")); }

    std::unique_ptr<QQuickWindow> show(QObject *model)
    {
        // The page finds its model through the window's pageModel, so the QML text must use that
        // name.
        return showPage(QSize(900, 700),
            QStringLiteral("ReportsPage { anchors.fill: parent; model: window.pageModel }"), model,
            QUrl(QStringLiteral("qrc:/test/ReportsShot.qml")));
    }

    // current refers to projects and must therefore be declared after it.
    test_support::ChosenProjectFake projects;
    change_notifiers::CurrentProject current { projects };
    test_support::ProjectClipsFake clips;
};

TEST_F(ReportsScreen, DaysReelsAndTheMissingClipsOfAnAdministrator)
{
    current.setCurrentProjectId(QStringLiteral("p1"));
    projects.deliver(QStringLiteral("p1"), { users::Permission::admin });
    // These locals are destroyed in reverse order: the window with its QML items goes first, then
    // the model they are bound to, then the cubit that the model reads.
    ReportsCubit cubit(clips, current);
    ReportsPageModel model({ &cubit, &current, nullptr });
    auto window = show(&model);
    ASSERT_TRUE(window);
    // No list of clips has been delivered yet, so the state is still initial and the progress line
    // must show.
    EXPECT_EQ(items(*window, QStringLiteral("reportsProgress")).size(), 1);

    clips.details(QStringLiteral("p1")).add({
        demoClip(QStringLiteral("A001C001"), QStringLiteral("Day 1"), QStringLiteral("20240501"), true),
        demoClip(QStringLiteral("A001C002"), QStringLiteral("Day 1"), QStringLiteral("20240501"), true),
        demoClip(QStringLiteral("B001C001"), QStringLiteral("Day 1"), QStringLiteral("20240501"), true),
        demoClip(QStringLiteral("A002C001"), QStringLiteral("Day 2"), QStringLiteral("20240502"), true, 59.9996),
        demoClip(QStringLiteral("A002C002"), QStringLiteral("Day 2"), QStringLiteral("20240502"), false),
    });
    settle();
    EXPECT_TRUE(items(*window, QStringLiteral("reportsProgress")).isEmpty());
    // The list lays its rows out in the frames the picture waits for.
    scene.shoot(*window, QStringLiteral("reports_loaded"));
    // The days' titles and summaries from the top.
    const auto inOrder = [&](const char *name) {
        // The checks below use the index as the position on screen, so the items are sorted by
        // their y in the scene, whatever order the search returns; index 0 is the topmost.
        QList<QQuickItem *> found = items(*window, QLatin1String(name));
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return found;
    };
    const auto titles = inOrder("reportTitle");
    ASSERT_EQ(titles.size(), 2) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(titles[0]->property("text").toString(), QStringLiteral("Day 2"))
        << "the latest day first";
    EXPECT_EQ(titles[1]->property("text").toString(), QStringLiteral("Day 1"));
    // The first day is open, the second closed.
    EXPECT_EQ(items(*window, QStringLiteral("reelRow:A002")).size(), 1);
    // A closed day has no reel rows at all, so the search comes back empty rather than finding
    // hidden items.
    EXPECT_TRUE(items(*window, QStringLiteral("reelRow:A001")).isEmpty());
    // A002C002 has no proxy video, which makes reel A002 incomplete and dims its row for an
    // administrator.
    EXPECT_DOUBLE_EQ(items(*window, QStringLiteral("reelRow:A002"))[0]->opacity(), 0.5);
    const auto summaries = inOrder("reportSummary");
    ASSERT_EQ(summaries.size(), 2);
    // Day 2 runs 59.9996 + 3.0 = 62.9996 seconds, rounded to 63, and holds 2 * 1.2 GB. Day 1 runs
    // 3 * 3 seconds and holds 3 * 1.2 GB.
    EXPECT_EQ(summaries[0]->property("text").toString(),
        QStringLiteral("2 clips | 1min, 3s | 2.40 GB"));
    EXPECT_EQ(summaries[1]->property("text").toString(), QStringLiteral("3 clips | 9s | 3.60 GB"));
    // Index 1 is the lower header, that of Day 1, which is still closed; the click opens it and
    // its reels appear.
    click(*window, inOrder("reportHeader").value(1));
    EXPECT_EQ(items(*window, QStringLiteral("reelRow:A001")).size(), 1);
    EXPECT_DOUBLE_EQ(items(*window, QStringLiteral("reelRow:A001"))[0]->opacity(), 1.0);
    // Both days are open by now, so the rows of A001, B001 and A002 all exist, and of these just
    // A002 lacks a proxy video.
    ASSERT_EQ(items(*window, QStringLiteral("missingClipsInfo")).size(), 1)
        << "only the incomplete reel carries the info icon";
    scene.shoot(*window, QStringLiteral("reports_page"));

    click(*window, items(*window, QStringLiteral("missingClipsInfo"))[0]);
    const auto dialog = test_support::SceneWindows::findAll(
        window->contentItem(), QStringLiteral("missingClipsList"));
    ASSERT_EQ(dialog.size(), 1);
    // The list holds the one missing clip, A002C002, and the title below must use the singular for
    // it.
    EXPECT_EQ(dialog[0]->property("count").toInt(), 1);
    const auto title = items(*window, QStringLiteral("missingClipsTitle"));
    ASSERT_EQ(title.size(), 1);
    EXPECT_EQ(title[0]->property("text").toString(), QStringLiteral("1 clip to be uploaded:"));
    scene.shoot(*window, QStringLiteral("reports_missing_clips"));
    click(*window, items(*window, QStringLiteral("missingClipsOk")).value(0));
    EXPECT_TRUE(items(*window, QStringLiteral("missingClipsList")).isEmpty()) << "closed";

    // A member without "admin" sees everything at full opacity and no info icons.
    projects.deliver(QStringLiteral("p1"));
    // The same clips are sent once more as a new list, which gives the cubit a new loaded state
    // and the model fresh rows. toList() copies the clips out first, so the list passed in doesn't
    // depend on the state it replaces.
    clips.details(QStringLiteral("p1")).add(cubit.state().reports().first().clips.toList()
        + cubit.state().reports().last().clips.toList());
    settle();
    EXPECT_TRUE(items(*window, QStringLiteral("missingClipsInfo")).isEmpty());
    // Reel A002 is still incomplete, so its full opacity now comes from the missing permission
    // alone.
    for (QQuickItem *row : items(*window, QStringLiteral("reelRow:A002")))
        EXPECT_DOUBLE_EQ(row->opacity(), 1.0);
    // Checked at the end so that it covers the QML warnings of all the steps above, the dialog
    // included.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    cubit.close();
}

} // namespace
} // namespace kestrane::reports
