#pragma once
// For tests and benchmarks of the transfers against the local stack: one signed-up member of a
// project with the clients of their own session (document store, object storage, the transfers
// repository) and the facade the uploader asks for their ID token.
//
//   KESTRANE_REQUIRE_LOCAL_STACK();
//   test_support::TransferMember member(u"up"_qs);
//   transfer::Uploader up(*member.token, http::HttpClient(), project, *member.repository, ...);

#include "features/authentication/auth_facade.h"
#include "features/transfer/transfers_repository.h"

#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/functions/testing/cloud_session.h"
#include "firebase/storage/testing/session_storage.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kestrane::test_support
{

// The ID token of a signed-in session, the one thing the uploader asks of the facade.
class SessionTokenFacade : public authentication::IAuthFacade
{
public:
    explicit SessionTokenFacade(firebase::FirebaseAuth &auth)
        : m_tokens(auth.tokenProvider())
    {
    }
    async::Stream<authentication::AuthUserInfo> onAuthStateChanged() override { return {}; }
    QCoro::Task<authentication::AuthUserInfo> signInWithEmailAndPassword(QString, QString) override
    {
        throw std::logic_error("not in these tests");
    }
    QCoro::Task<authentication::AuthUserInfo> completeMfa(
        QString, authentication::MFAInfoWithCredential) override
    {
        throw std::logic_error("not in these tests");
    }
    QCoro::Task<QString> startMFAEnrollment(QString) override
    {
        throw std::logic_error("not in these tests");
    }
    QCoro::Task<void> finalizeMFAEnrollment(QString, QString, QString) override
    {
        throw std::logic_error("not in these tests");
    }
    QCoro::Task<QString> token() override { co_return co_await m_tokens(); }
    QCoro::Task<bool> mfaEnabled() override { co_return false; }
    QCoro::Task<void> sendPasswordResetEmail(QString) override { co_return; }
    QCoro::Task<void> signOut() override { co_return; }

private:
    std::function<QCoro::Task<QString>()> m_tokens;
};

// A new account with a unique address starting with prefix, signed in; the repository's timers
// run on clock when given.
struct TransferMember {
    explicit TransferMember(const QString &prefix, async::Clock *clock = nullptr)
    {
        uid = cloud.signUp(prefix);
        db.emplace(emulatorOptions(LocalStack::get().projectId(),
                       LocalStack::get().value(QStringLiteral("FIRESTORE_EMULATOR_HOST"))),
            cloud.auth->tokenProvider());
        storage = sessionStorage(cloud);
        transfer::TransfersRepository::Dependencies d;
        d.db = *db;
        d.functions = cloud.functions.get();
        d.storage = storage.get();
        d.clock = clock;
        repository = std::make_unique<transfer::TransfersRepository>(std::move(d));
        token = std::make_unique<SessionTokenFacade>(*cloud.auth);
    }
    CloudSession cloud;
    QString uid;
    std::optional<firebase::Firestore> db;
    std::unique_ptr<firebase::FirebaseStorage> storage;
    std::unique_ptr<transfer::TransfersRepository> repository;
    std::unique_ptr<SessionTokenFacade> token;
};

} // namespace kestrane::test_support
