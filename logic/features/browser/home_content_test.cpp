/*
 * Runs homeContent over a table of cases, each giving a set of inputs and the one content
 * expected. A short description of clip counts is turned into a real clips state, the case is
 * copied into HomeInputs, and the result is compared. Several cases satisfy more than one rule at
 * once, so they pin the order of the rules as well as their results.
 */
#include "features/browser/home_content.h"

#include "async/testing/case_name.h"

#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

// The clips state: "initial", or loaded with so many clips, days and scenes.
struct Clips {
    bool loaded = false;
    int clips = 0;
    int dates = 0;
    int scenes = 0;

    ClipsState state() const
    {
        if (!loaded)
            return ClipsState::initial();
        QList<Date> days;
        // The index becomes the last digit of the date, so 3 days give 20230310, 20230311 and
        // 20230312. An index of 10 would make a nine-character date.
        for (int i = 0; i < dates; ++i)
            days.append(Date { QStringLiteral("2023031%1").arg(i), {}, 1, {} });
        QList<Scene> sceneList;
        for (int i = 0; i < scenes; ++i) {
            Scene scene;
            scene.name = QString::number(i + 1);
            sceneList.append(scene);
        }
        // Counter takes scenes, days, clips, the reverse of the order in this struct: kOneDay {
        // true, 12, 1, 0 } becomes Counter { 0, 1, 12 }. The first argument can stay empty because
        // homeContent reads just the counter and the dates.
        return ClipsState::loaded({}, sceneList, days, Counter { scenes, dates, clips });
    }
};

const Clips kInitial {};
const Clips kNoClips { true, 0, 0, 0 };
const Clips kOneDay { true, 12, 1, 0 };
const Clips kTwoDays { true, 12, 2, 0 };
const Clips kOneDayAndAScene { true, 12, 1, 1 };
const Clips kDaysAndScenes { true, 40, 3, 5 };

struct DecisionCase {
    const char *name;
    bool mfaRequired;
    bool userUsesSecondFactor;
    std::optional<int> projects; // none: not loaded
    const char *projectId;
    bool dailies;
    Clips clips;
    HomeContent content;
};

class HomeDecisionTest : public ::testing::TestWithParam<DecisionCase>
{
};

TEST_P(HomeDecisionTest, FirstMatchingRuleWins)
{
    const DecisionCase &c = GetParam();
    // otherProjectChosen keeps its default of false, so each case starts at the lock rule.
    HomeInputs inputs;
    inputs.mfaRequired = c.mfaRequired;
    inputs.userUsesSecondFactor = c.userUsesSecondFactor;
    inputs.projects = c.projects;
    // An empty literal gives an empty QString, which is what the NoProjectId rule looks for.
    inputs.projectId = QString::fromLatin1(c.projectId);
    inputs.dailies = c.dailies;
    inputs.clips = c.clips.state();
    EXPECT_EQ(homeContent(inputs), c.content);
}

using H = HomeContent;
INSTANTIATE_TEST_SUITE_P(Rules, HomeDecisionTest,
    ::testing::Values(
        // 1. The lock screen, whatever the projects and clips are.
        DecisionCase { "LockBeforeEverything", true, false, std::nullopt, "p1", true, kDaysAndScenes,
            H::Lock },
        DecisionCase { "LockEvenWithoutProjects", true, false, 0, "p1", false, kInitial, H::Lock },
        DecisionCase { "NoLockWithASecondFactor", true, true, 1, "p1", true, kTwoDays, H::Days },
        // 2. Projects not loaded.
        DecisionCase { "ProjectsLoading", false, false, std::nullopt, "p1", true, kDaysAndScenes,
            H::Empty },
        // 3. No projects.
        DecisionCase { "NoProjects", false, false, 0, "", true, kDaysAndScenes, H::NoProject },
        DecisionCase { "NoProjectsBeforeAnEmptyId", false, false, 0, "", false, kInitial,
            H::NoProject },
        // 4. No project chosen.
        DecisionCase { "EmptyProjectId", false, false, 2, "", true, kDaysAndScenes,
            H::NoProjectId },
        // 5. Without "dailies": the bins, even with clips.
        DecisionCase { "BinsOnlyWithoutDailies", false, false, 2, "p1", false, kDaysAndScenes,
            H::BinsOnly },
        // 6. By the clips state.
        DecisionCase { "ClipsInitial", false, false, 2, "p1", true, kInitial, H::Empty },
        DecisionCase { "NoClips", false, false, 2, "p1", true, kNoClips, H::NoClips },
        DecisionCase { "OneDayWithoutScenes", false, false, 2, "p1", true, kOneDay, H::OneDay },
        DecisionCase { "TwoDaysWithoutScenes", false, false, 2, "p1", true, kTwoDays, H::Days },
        DecisionCase { "OneDayAndAScene", false, false, 2, "p1", true, kOneDayAndAScene, H::Tabs },
        DecisionCase { "DaysAndScenes", false, false, 2, "p1", true, kDaysAndScenes, H::Tabs },
        // Clips that the filter hides still count as clips of the project.
        DecisionCase { "ClipsButNoDays", false, false, 2, "p1", true, Clips { true, 3, 0, 0 },
            H::Days }),
    test_support::CaseName());

} // namespace
} // namespace kestrane::browser
