#pragma once
// What the statistics model reads, as fakes: the current project (with the user u1 signed in),
// its members, its clips and its viewing records.

#include "change_notifiers/current_project.h"
#include "features/statistics/project_statistics_model.h"
#include "features/statistics/testing/views_store_fake.h"
#include "features/users/testing/fake_members_repository.h"
#include "repositories/testing/fake_project_clips.h"

#include <memory>

namespace kestrane::test_support
{

struct StatisticsSourcesFake {
    StatisticsSourcesFake() { current.setCurrentUserId(QStringLiteral("u1")); }

    // Chooses the project p1, in which the user has the permissions.
    void choose(QList<users::Permission> permissions = {})
    {
        current.setCurrentProjectId(QStringLiteral("p1"));
        projects.deliver(QStringLiteral("p1"), std::move(permissions));
    }
    statistics::ProjectStatisticsModel::Sources sources()
    {
        return { &current, &members, &clips, store, nullptr };
    }

    ChosenProjectFake projects;
    change_notifiers::CurrentProject current { projects };
    FakeMembersRepository members;
    ProjectClipsFake clips;
    std::shared_ptr<ViewsStoreFake> store = std::make_shared<ViewsStoreFake>();
};

} // namespace kestrane::test_support
