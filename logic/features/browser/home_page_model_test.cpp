#include "features/browser/home_page_model.h"

#include "state/change_notifier.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

projects::Project project(const char *id, bool mfaRequired)
{
    projects::Project p = projects::Project::empty();
    p.id = QString::fromLatin1(id);
    p.name = QString::fromLatin1(id);
    p.mfaRequired = mfaRequired;
    return p;
}

// The current project and the user's second-factor flag, each with its notifier.
struct Sources {
    projects::Project current = projects::Project::empty();
    bool userUsesSecondFactor = false;
    state::ChangeNotifier projectChanges;
    state::ChangeNotifier userChanges;

    HomePageModel::Sources get()
    {
        HomePageModel::Sources s;
        s.project = [this] { return current; };
        s.changes = &projectChanges;
        s.userUsesSecondFactor = [this] { return userUsesSecondFactor; };
        s.userChanges = &userChanges;
        return s;
    }
};

TEST(HomePageLock, ShownOnlyForAProjectThatRequiresASecondFactorTheUserDoesNotUse)
{
    struct Case {
        const char *name;
        bool hasProject;
        bool mfaRequired;
        bool userUsesSecondFactor;
        bool locked;
    };
    const Case cases[] = {
        { "no project", false, false, false, false },
        { "project without the requirement", true, false, false, false },
        { "required, user without a second factor", true, true, false, true },
        { "required, user with a second factor", true, true, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sources sources;
        if (c.hasProject)
            sources.current = project("p1", c.mfaRequired);
        sources.userUsesSecondFactor = c.userUsesSecondFactor;
        HomePageModel model(sources.get());
        EXPECT_EQ(model.locked(), c.locked);
    }
}

TEST(HomePageLock, FollowsTheUserRecordAndTheChoiceOfProject)
{
    Sources sources;
    sources.current = project("locked", true);
    HomePageModel model(sources.get());
    QSignalSpy changes(&model, &HomePageModel::lockedChanged);
    ASSERT_TRUE(model.locked());

    // Signed in again with the code: the record says a second factor is in use.
    sources.userUsesSecondFactor = true;
    sources.userChanges.notifyListeners();
    EXPECT_FALSE(model.locked());

    // Another user without one, then a project without the requirement, then the locked one again.
    sources.userUsesSecondFactor = false;
    sources.userChanges.notifyListeners();
    EXPECT_TRUE(model.locked());
    sources.current = project("open", false);
    sources.projectChanges.notifyListeners();
    EXPECT_FALSE(model.locked());
    sources.current = project("locked", true);
    sources.projectChanges.notifyListeners();
    EXPECT_TRUE(model.locked());
    EXPECT_EQ(changes.count(), 4);
}

} // namespace
} // namespace kestrane::browser
