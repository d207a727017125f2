#pragma once
// One signed-up person on the shared local stack with the clients of their own session: the
// session (authentication and server functions, test_support::CloudSession), a document client
// as them, the server functions' repository, and the database and projects repositories over
// that client.
//
//   KESTRANE_REQUIRE_LOCAL_STACK();
//   test_support::StackAccount alice;
//   alice.signUp(u"members-alice"_qs);
//   runToEnd(alice.functions->call(u"invite_user"_qs, ...));

#include "firebase/firestore/testing/stack_documents.h"
#include "firebase/functions/testing/cloud_session.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/database_repository.h"
#include "repositories/projects_repository.h"

#include <memory>
#include <optional>

namespace kestrane::test_support
{

struct StackAccount {
    std::optional<CloudSession> cloud;
    std::optional<firebase::Firestore> db;
    std::shared_ptr<repositories::CloudFunctionRepository> functions;
    std::unique_ptr<repositories::DatabaseRepository> database;
    std::unique_ptr<repositories::ProjectsRepository> projects;
    QString uid;
    QString email;

    // A new account with a unique address starting with prefix, signed in. The projects'
    // repository calls the server functions only when projectFunctions is true.
    void signUp(const QString &prefix, bool projectFunctions = true)
    {
        cloud.emplace();
        uid = cloud->signUp(prefix, &email);
        functions = std::make_shared<repositories::FirebaseMobileCloudFunctionRepository>(
            *cloud->functions);
        db.emplace(stackFirestoreOptions(), cloud->auth->tokenProvider());
        database = std::make_unique<repositories::DatabaseRepository>(*db);
        projects = std::make_unique<repositories::ProjectsRepository>(
            *db, projectFunctions ? functions : nullptr, QStringLiteral("MACHINE"));
    }
};

} // namespace kestrane::test_support
