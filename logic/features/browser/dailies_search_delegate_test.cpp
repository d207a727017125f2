#include "features/browser/dailies_search_delegate.h"

#include "features/browser/zen_mode.h"
#include "features/navigation/testing/gate.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

Scene scene(const char *name, QStringList cameras = { QStringLiteral("A") })
{
    Scene s;
    s.name = QString::fromLatin1(name);
    s.cameras = std::move(cameras);
    return s;
}

ClipBasic searchedClip(const char *name, const char *sceneName, const char *camera)
{
    ClipBasic c;
    c.name = QString::fromLatin1(name);
    c.scene = QString::fromLatin1(sceneName);
    c.camera = QString::fromLatin1(camera);
    return c;
}

struct Search {
    state::Cubit<ClipsState> clips { ClipsState::initial() };
    QList<Filter> filters;
    QStringList history;
    ZenMode zen;
    QList<ClipsRoute> opened;
    // The clips page stays open until the test opens the gate (or always returns at once).
    test_support::Gate back;
    bool returnAtOnce = false;

    std::unique_ptr<DailiesSearchDelegate> make()
    {
        DailiesSearchDelegate::Sources s;
        s.clips = &clips;
        s.filter = [this](const Filter &f) { filters.append(f); };
        s.showUncircled = [] { return false; };
        s.searchHistory = [this] { return history; };
        s.addSearchHistoryEntry = [this](const QString &e) {
            history.removeAll(e);
            history.prepend(e);
        };
        s.zenMode = &zen;
        s.openClips = [this](const ClipsRoute &route) -> QCoro::Task<void> {
            opened.append(route);
            if (!returnAtOnce)
                co_await back.pass();
        };
        return std::make_unique<DailiesSearchDelegate>(std::move(s));
    }
    // The filtered clips hold the scenes A12 (cameras C, then A), 7a, 10 and 2 and a clip
    // without a scene; the project has one scene more, 99.
    void load()
    {
        clips.emit(ClipsState::loaded(
            { searchedClip("A1", "A12", "C"), searchedClip("A2", "7a", "A"), searchedClip("A3", "A12", "A"),
                searchedClip("A4", "", "B"), searchedClip("A5", "10", "A"), searchedClip("A6", "A12", "C"),
                searchedClip("A7", "2", "A") },
            { scene("A12", { QStringLiteral("A"), QStringLiteral("C") }), scene("7a"), scene("10"),
                scene("2"), scene("99") },
            {}, Counter { 5, 1, 9 }));
    }
    // The clips of one day alone, as the days page's filter leaves them.
    void loadOneDay()
    {
        clips.emit(ClipsState::loaded({ searchedClip("A2", "7a", "A"), searchedClip("A4", "", "B") },
            { scene("A12", { QStringLiteral("A"), QStringLiteral("C") }), scene("7a"), scene("10"),
                scene("2"), scene("99") },
            {}, Counter { 5, 1, 9 }));
    }
};

TEST(DailiesSearch, TypingBeforeAnyClipsShowsNothing)
{
    Search s;
    auto search = s.make();
    search->setQuery(QStringLiteral("a"));
    EXPECT_TRUE(search->suggestions().isEmpty());
}

TEST(DailiesSearch, StartsWithTheLoadedStateAndSuggestsTheScenesOfItsClipsIgnoringCase)
{
    Search s;
    s.load(); // before the search is made
    auto search = s.make();
    search->setQuery(QStringLiteral("a"));
    EXPECT_EQ(search->suggestions(), (QStringList { QStringLiteral("7a"), QStringLiteral("A12") }));
    search->setQuery(QStringLiteral("1"));
    EXPECT_EQ(search->suggestions(), (QStringList { QStringLiteral("10"), QStringLiteral("A12") }));
    // An initial state keeps what was remembered.
    s.clips.emit(ClipsState::initial());
    EXPECT_EQ(search->suggestions().size(), 2);
    // A scene of the project that none of the remembered clips has is not found.
    search->setQuery(QStringLiteral("9"));
    EXPECT_TRUE(search->suggestions().isEmpty());
}

// After the user opened a day's clips and came back, that day's filter is still in force: only
// the scenes of that day's clips are found, and a scene opens with that day's cameras of it.
TEST(DailiesSearch, AfterADaysClipsOnlyThatDaysScenesAreFound)
{
    Search s;
    s.returnAtOnce = true;
    s.load();
    auto search = s.make();
    s.loadOneDay();
    search->setQuery(QStringLiteral("a"));
    EXPECT_EQ(search->suggestions(), (QStringList { QStringLiteral("7a") }));
    search->setQuery(QStringLiteral("1"));
    EXPECT_TRUE(search->suggestions().isEmpty());
    EXPECT_FALSE(search->submit());
    search->setQuery(QStringLiteral("7"));
    EXPECT_TRUE(search->submit());
    ASSERT_EQ(s.opened.size(), 1);
    EXPECT_EQ(s.opened[0].scene, QStringLiteral("7a"));
    EXPECT_EQ(s.opened[0].cameras, (QStringList { QStringLiteral("A") }));
}

TEST(DailiesSearch, OpeningASceneRemembersItFiltersItAndEmptiesTheFilterOnReturn)
{
    Search s;
    s.load();
    auto search = s.make();
    search->openScene(QStringLiteral("A12"));
    ASSERT_EQ(s.opened.size(), 1);
    // The cameras of the remembered clips of the scene, in the order they first appear.
    EXPECT_EQ(s.opened[0].cameras, (QStringList { QStringLiteral("C"), QStringLiteral("A") }));
    EXPECT_EQ(s.opened[0].scene, QStringLiteral("A12"));
    ASSERT_EQ(s.filters.size(), 1);
    EXPECT_EQ(s.filters[0].scene, QStringLiteral("A12"));
    EXPECT_EQ(s.filters[0].showUncircled, false);
    EXPECT_TRUE(search->sceneOpen());
    EXPECT_TRUE(s.zen.timerPending());

    s.back.open();
    EXPECT_FALSE(search->sceneOpen());
    ASSERT_EQ(s.filters.size(), 2);
    EXPECT_EQ(s.filters[1], Filter {});

    // The history, in natural order, not most recent first.
    s.returnAtOnce = true;
    search->openScene(QStringLiteral("10"));
    search->openScene(QStringLiteral("2"));
    EXPECT_FALSE(search->sceneOpen());
    search->setQuery(QString());
    EXPECT_TRUE(search->showsHistory());
    EXPECT_EQ(search->suggestions(),
        (QStringList { QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("A12") }));
}

TEST(DailiesSearch, SubmitOpensTheFirstMatchOrNothing)
{
    Search s;
    s.load();
    s.returnAtOnce = true;
    auto search = s.make();
    search->setQuery(QStringLiteral("zz"));
    EXPECT_FALSE(search->submit());
    EXPECT_TRUE(s.opened.isEmpty());
    search->setQuery(QStringLiteral("A"));
    EXPECT_TRUE(search->submit());
    ASSERT_EQ(s.opened.size(), 1);
    EXPECT_EQ(s.opened[0].scene, QStringLiteral("7a"));
}

TEST(DailiesSearch, LeavingEmptiesTheFilter)
{
    Search s;
    auto search = s.make();
    search->close();
    ASSERT_EQ(s.filters.size(), 1);
    EXPECT_EQ(s.filters[0], Filter {});
}

} // namespace
} // namespace kestrane::browser
