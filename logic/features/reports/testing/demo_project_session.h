#pragma once
// For tests of the review summaries against the local stack: the demo account signed in, a
// document store client as that user and one as the store's administrator, and the seeded demo
// project as the current project.

#include "app/demo_account.h"
#include "change_notifiers/current_project.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/functions/testing/cloud_session.h"
#include "repositories/testing/fake_project_clips.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrane::test_support
{

inline const QString kDemoProjectId = QStringLiteral("kestrane-demo-project");

class DemoProjectSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        if (test_support::LocalStack::get().value(QStringLiteral("FIRESTORE_EMULATOR_HOST")).isEmpty())
            GTEST_SKIP() << "no Firestore emulator in the local stack";
        cloud.emplace();
        const app::DemoAccount demo = app::demoAccount();
        demoId = test_support::wait(
            cloud->auth->signInWithEmailAndPassword(demo.email, demo.password))
                     .uid;
        options = test_support::emulatorOptions(test_support::LocalStack::get().projectId());
        db.emplace(*options, cloud->auth->tokenProvider());
        admin.emplace(*options, firebase::fixedToken(QStringLiteral("owner")));
        current.setCurrentUserId(demoId);
    }
    // The demo project as the current project, with these permissions of the user.
    void chooseDemoProject(QList<users::Permission> permissions)
    {
        current.setCurrentProjectId(kDemoProjectId);
        projects.deliver(kDemoProjectId, std::move(permissions));
    }
    bool until(const std::function<bool()> &done)
    {
        return test_support::processEventsUntil(done, std::chrono::seconds(20));
    }

    std::optional<test_support::CloudSession> cloud;
    QString demoId;
    std::optional<firebase::FirestoreOptions> options;
    std::optional<firebase::Firestore> db;
    std::optional<firebase::Firestore> admin;
    ChosenProjectFake projects;
    change_notifiers::CurrentProject current { projects };
};

} // namespace kestrane::test_support
