// The statistics page loaded from the module into a window over fakes: no QML warnings, the
// totals, one bar per day and per user, the tooltip of a tapped bar; a member who is no
// administrator sees the notice. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "features/statistics/project_statistics_model.h"

#include "async/testing/run_to_end.h"
#include "features/statistics/testing/statistics_sources_fake.h"
#include "features/users/testing/member_samples.h"
#include "utils/testing/screen_test.h"

#include <gtest/gtest.h>

namespace kestrane::statistics
{
namespace
{

using test_support::member;

// Noon UTC keeps the six shown days apart: each further 86400 seconds lands on the next date, and
// the second user's extra minute stays within the same day.
const qint64 kShownDay = 1714564800; // 2024-05-01T12:00:00Z

// Joins the window harness to the faked sources: a test fills the fakes, chooses the project,
// builds the model and then shows the page.
class StatisticsScreen
    : public test_support::PageScreenTestOf<test_support::ScreenSuite::Texts::none>,
      protected test_support::StatisticsSourcesFake
{
protected:
    std::unique_ptr<QQuickWindow> show(QObject *model)
    {
        return showPage(QSize(1000, 900),
            QStringLiteral("ProjectStatisticsPage { anchors.fill: parent; model: window.pageModel }"),
            model, QUrl(QStringLiteral("qrc:/test/StatisticsShot.qml")));
    }
};

TEST_F(StatisticsScreen, TotalsAndBarsOfAnAdministrator)
{
    // Over the six days anna rises from 1800 to 6300 s, 24300 s in all, while ben falls from 3600
    // to 600 s, 12600 s in all; ben leads on the first day, yet anna must come first per user.
    for (int day = 0; day < 6; ++day) {
        store->add(QStringLiteral("p1"), QStringLiteral("anna"), kShownDay + day * 86400, kShownDay + day * 86400 + 1,
            1800 + day * 900);
        store->add(QStringLiteral("p1"), QStringLiteral("ben"), kShownDay + day * 86400 + 60,
            kShownDay + day * 86400 + 61, 600 * (6 - day));
    }
    // This user is never added to the members, so the third label is empty; the record shares the
    // first day and adds no seventh daily bar.
    store->add(QStringLiteral("p1"), QStringLiteral("gone"), kShownDay, kShownDay + 2, 900);
    choose({ users::Permission::admin });
    ProjectStatisticsModel model(sources());
    auto window = show(&model);
    ASSERT_TRUE(window);
    // Members and clips are delivered only below, so the page must still show its progress here.
    EXPECT_EQ(items(*window, QStringLiteral("statisticsProgress")).size(), 1);

    members.members(QStringLiteral("p1"))
        .add({ member("anna", "Anna", "Kowalski"), member("ben", "Ben", "") });
    // The 7500 s are expected as 2h, 5min and the sizes in decimal units: 98765432100 bytes become
    // 98.8 GB.
    browser::ClipWithDetails clip;
    clip.name = QStringLiteral("A001C001");
    clip.duration = 7500;
    clip.mp4Size = 123456789;
    clip.fileSize = 98765432100;
    clips.details(QStringLiteral("p1")).add({ clip });
    ASSERT_TRUE(test_support::processEventsUntil([&] { return !model.busy(); }));
    settle();
    EXPECT_TRUE(items(*window, QStringLiteral("statisticsProgress")).isEmpty());
    QStringList values;
    for (QQuickItem *value : items(*window, QStringLiteral("totalStatValue")))
        values.append(value->property("text").toString());
    // The viewed total is compared with the model's own text, which checks the page's binding and
    // not the figure; the other three are fixed texts.
    EXPECT_EQ(values,
        (QStringList { model.totalViewed(), QStringLiteral("2h, 5min"), QStringLiteral("123 MB"),
            QStringLiteral("98.8 GB") }));
    const auto daily = items(*window, QStringLiteral("hoursBarChart:Clip Views"));
    const auto perUser = items(*window, QStringLiteral("hoursBarChart:Views Per User"));
    ASSERT_EQ(daily.size(), 1);
    ASSERT_EQ(perUser.size(), 1);
    EXPECT_EQ(test_support::SceneWindows::findAll(daily[0], QStringLiteral("bar")).size(), 6);
    const auto userBars = test_support::SceneWindows::findAll(perUser[0], QStringLiteral("bar"));
    ASSERT_EQ(userBars.size(), 3);
    EXPECT_GT(userBars[0]->height(), userBars[2]->height()) << "the largest first";
    QStringList labels;
    for (QQuickItem *label : test_support::SceneWindows::findAll(perUser[0], QStringLiteral("barLabel")))
        labels.append(label->property("text").toString());
    EXPECT_EQ(labels, (QStringList { QStringLiteral("Anna K."), QStringLiteral("Ben"), QString() }));

    // The click takes window coordinates, so the bar's centre is mapped to the scene first; it
    // precedes the picture so that the tooltip can appear in it.
    const QPointF centre = userBars[0]->mapToScene(
        QPointF(userBars[0]->width() / 2, userBars[0]->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    settle();
    scene.shoot(*window, QStringLiteral("statistics_page"));
    // Checked last, so that warnings raised by the tap count too.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(StatisticsScreen, AMemberWhoIsNoAdministrator)
{
    // No permissions are given and no records, members or clips are delivered, so the notice must
    // stand without waiting for data.
    choose();
    ProjectStatisticsModel model(sources());
    auto window = show(&model);
    ASSERT_TRUE(window);
    const auto error = items(*window, QStringLiteral("statisticsError"));
    ASSERT_EQ(error.size(), 1);
    EXPECT_EQ(error[0]->property("text").toString(),
        QStringLiteral("Only the project's administrators see its statistics."));
    EXPECT_TRUE(items(*window, QStringLiteral("statisticsProgress")).isEmpty());
    scene.shoot(*window, QStringLiteral("statistics_not_admin"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace kestrane::statistics
