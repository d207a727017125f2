/*
 * Takes a real AppState through initialize(), build() and dispose() and checks what exists after
 * each stage: the services up to a failing step, the providers made early or on lookup, and the
 * order of closing. The evidence comes from process-wide places, the root logger and
 * lifecycleTrace(), which the fixture hooks into or clears before a test. The step hook is static
 * as well, so it has to be taken away again after a test that sets it.
 */
#include "app/app_state.h"

#include "app/placeholder.h"
#include "features/authentication/login_cubit.h"
#include "features/browser/clips_cubit.h"
#include "features/browser/thumbnail_cache.h"
#include "features/browser/zen_mode.h"
#include "features/colourlab/colourlab_importer.h"
#include "features/player/full_screen_notifier.h"
#include "features/projects/projects_cubit.h"
#include "features/transfer/transfers_cubit.h"
#include "logging/logger.h"
#include "repositories/document_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrane;

namespace
{

struct CapturingAppender : logging::Appender {
    std::vector<logging::LogRecord> records;
    void append(const logging::LogRecord &record) override { records.push_back(record); }
};

struct AppStateTest : ::testing::Test {
    std::shared_ptr<CapturingAppender> appender = std::make_shared<CapturingAppender>();
    void SetUp() override
    {
        logging::Logger::root().addAppender(appender);
        // The trace outlives every AppState in this process, so entries left by an earlier test
        // would otherwise mix with this one's.
        app::lifecycleTrace().clear();
    }
    void TearDown() override
    {
        logging::Logger::root().removeAppender(appender);
        // Without this, a hook set by one test would also make the compositions of later tests
        // throw.
        app::AppState::setStepHook({});
    }
};

} // namespace

TEST_F(AppStateTest, AFailingStepStopsTheCompositionAndLeavesAnEmptyWindow)
{
    // The hook runs before its step, so a throw at 12 leaves steps 1 to 11 done and 12 onwards
    // undone.
    app::AppState::setStepHook([](int step) {
        if (step == 12)
            throw std::runtime_error("user settings cannot be made");
    });
    app::AppState state;
    state.initialize();
    EXPECT_TRUE(state.failed());
    EXPECT_FALSE(state.initialized());
    EXPECT_FALSE(state.build()); // nothing is shown
    EXPECT_TRUE(state.currentCompany()); // step 11 ran
    EXPECT_FALSE(state.userSettings()); // step 12 did not
    EXPECT_FALSE(state.localSettingsRepository()); // nor anything after it
    EXPECT_FALSE(state.loginCubit());
    EXPECT_FALSE(state.hasRouter());
    // The services can be asked for even after a failure; they are then empty.
    EXPECT_FALSE(state.screenServices().loginCubit);

    int severeOnApp = 0;
    for (const auto &r : appender->records)
        if (r.level == logging::Level::Severe && r.loggerName == QStringLiteral("App")) {
            ++severeOnApp;
            EXPECT_EQ(r.message, QStringLiteral("user settings cannot be made"));
            // The thrown text is the record's message itself, with no error attached to the
            // record.
            EXPECT_FALSE(r.error.has_value());
        }
    EXPECT_EQ(severeOnApp, 1);
}

TEST_F(AppStateTest, EagerProvidersExistAtOnceLazyOnesAtFirstLookup)
{
    app::AppState state;
    state.initialize();
    ASSERT_TRUE(state.initialized());
    ASSERT_TRUE(state.build());
    auto &inner = state.providers();
    // isMade() is asked before any get(), because a lookup would make a lazy provider and hide the
    // difference.
    EXPECT_TRUE(inner.outer()->isMade<colourlab::ColourlabImporter>());
    EXPECT_TRUE(inner.isMade<transfer::TransfersCubit>());
    EXPECT_FALSE(inner.isMade<projects::ProjectsCubit>());
    EXPECT_FALSE(inner.outer()->isMade<player::FullScreenNotifier>());

    projects::ProjectsCubit &projects = inner.get<projects::ProjectsCubit>();
    EXPECT_TRUE(inner.isMade<projects::ProjectsCubit>());
    // Comparing addresses shows that the second lookup returns the same object.
    EXPECT_EQ(&inner.get<projects::ProjectsCubit>(), &projects); // kept, not made again
    // The outer list answers through the inner one.
    EXPECT_EQ(&inner.get<change_notifiers::CurrentUser>(), state.currentUser());
    EXPECT_TRUE(state.hasRouter());
    EXPECT_EQ(state.router().location(), QStringLiteral("/splashScreen"));
}

TEST_F(AppStateTest, TheClipsStateHolderWarmsTheCacheTheClipCardsLoadThrough)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    browser::ThumbnailCache cards(browser::ThumbnailCache::Options { folder.path(), 1024, {} });
    // The cache is installed before initialize(), which makes the clips state holder. On leaving
    // the test, locals go in reverse order: first the state, then the installed pointer is reset,
    // then the cache and its folder are destroyed.
    browser::ThumbnailCache::setInstance(&cards);
    struct Uninstall {
        ~Uninstall() { browser::ThumbnailCache::setInstance(nullptr); }
    } uninstall;
    app::AppState state;
    state.initialize();
    ASSERT_TRUE(state.initialized());
    EXPECT_EQ(state.clipsCubit()->imageFileCache(), &cards);
}

TEST_F(AppStateTest, DisposeClosesSettingsSessionAndClipsOnceInOrderThenTheProviderLists)
{
    app::AppState state;
    state.initialize();
    ASSERT_TRUE(state.build());
    // This lookup makes sure ZenMode exists, so that its disposal appears in the trace;
    // FullScreenNotifier is not looked up and must stay absent.
    state.providers().get<browser::ZenMode>();
    // The closed signals of these state holders are written into the same trace, which puts them
    // in one sequence with the disposals.
    QObject::connect(state.loginCubit(), &state::CubitBase::closed,
        [] { app::lifecycleTrace().append(QStringLiteral("LoginCubit.close")); });
    QObject::connect(state.clipsCubit(), &state::CubitBase::closed,
        [] { app::lifecycleTrace().append(QStringLiteral("ClipsCubit.close")); });
    QObject::connect(&state.providers().get<transfer::TransfersCubit>(), &state::CubitBase::closed,
        [] { app::lifecycleTrace().append(QStringLiteral("TransfersCubit.close")); });

    state.dispose();
    state.dispose(); // a second call does nothing
    // The user settings close first (they record nothing here), then the session and the clips.
    const QStringList expected {
        QStringLiteral("LoginCubit.close"),
        QStringLiteral("ClipsCubit.close"),
        // inner list: only what was made, newest first
        QStringLiteral("TransfersCubit.close"),
        // outer list: newest first; the full-screen switch was never made
        QStringLiteral("ZenMode.dispose"),
        QStringLiteral("ColourlabImporter.dispose"),
        QStringLiteral("TransferManager.dispose"),
    };
    // Copied while the state is still alive, so the trace shows the work of dispose() and not of
    // the destructor.
    QStringList trace = app::lifecycleTrace();
    EXPECT_EQ(trace, expected) << trace.join(QStringLiteral(", ")).toStdString();
}

TEST_F(AppStateTest, TheDocumentStoreConnectionEndsWithTheCompositionRoot)
{
    // A weak pointer observes the connection without prolonging its life.
    std::weak_ptr<firebase::detail::FirestoreClient> client;
    {
        app::AppState state;
        state.initialize();
        ASSERT_TRUE(state.build());
        state.providers().get<projects::ProjectsCubit>();
        client = repositories::defaultFirestore().client();
        state.dispose();
        // Still in use by the repositories until the composition root goes.
        repositories::closeDefaultFirestore();
        // Neither dispose() nor closing the default store is enough to end the connection; only
        // leaving the scope destroys the state and its repositories.
        EXPECT_FALSE(client.expired());
    }
    // Nothing else keeps the connection: it closes here, while the application object exists.
    EXPECT_TRUE(client.expired());
}
