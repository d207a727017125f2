#pragma once
// The set-up that the screens' tests and the pager benchmarks share: a suite's
// stepped animations and English texts, a native full screen that never turns on, the Screens
// that hand the clip detail page its sources, and the seeded demo project of the local stack
// signed in as the demo account. For GoogleTest suites, utils/testing/screen_test.h.

#include "app/demo_account.h"
#include "app/screens.h"
#include "async/testing/run_to_end.h"
#include "features/browser/clip.h"
#include "features/browser/clip_detail_page_model.h"
#include "features/browser/thumbnail_cache.h"
#include "features/player/full_screen_notifier.h"
#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/stack_documents.h"
#include "firebase/storage/firebase_storage.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "repositories/clips_repository.h"
#include "repositories/database_repository.h"
#include "utils/testing/english_texts.h"
#include "utils/testing/stepped_animations.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <optional>

namespace kestrane::test_support
{

// What a suite of screens drawn into windows sets up once: stepped animations (the software
// renderer on the offscreen platform) and, with Texts::english, the English texts.
struct ScreenSuite {
    enum class Texts { english, none };

    static void setUp(Texts texts = Texts::english)
    {
        SteppedAnimations::install(SteppedAnimations::Renderer::SoftwareWhenOffscreen);
        if (texts == Texts::english)
            loadEnglishTexts();
    }
    // The English texts alone (the benchmarks keep Qt Quick's own animation time).
    static void loadEnglishTexts() { test_support::loadEnglishTexts(); }
    static void tearDown() { SteppedAnimations::uninstall(); }
    // Steps the animations until the scene is still.
    static void settle() { SteppedAnimations::settle(40); }
};

// The native side of a full screen that is never on and ignores every request.
class NeverFullScreen : public player::NativeFullScreen
{
public:
    bool isFullScreen() const override { return false; }
    void setFullScreen(bool) override { }
};

// Screens that make the clip detail page over the given sources.
class ClipDetailScreens : public app::Screens
{
public:
    explicit ClipDetailScreens(browser::ClipDetailPageModel::Sources sources)
        : m_sources(std::move(sources))
    {
    }
    browser::ClipDetailPageModel *clipDetailPage(QObject *owner) override
    {
        return new browser::ClipDetailPageModel(m_sources, owner);
    }

private:
    browser::ClipDetailPageModel::Sources m_sources;
};

// The seeded demo project of the local stack, signed in as the demo account: the cloud app, the
// storage client, a thumbnail cache in a folder of its own (the application's instance while the
// stage lives) and, when asked for, Firestore with the clips and database repositories over it.
struct DemoProjectStage {
    inline static const QString kProjectId = QStringLiteral("kestrane-demo-project");

    std::optional<CloudApp> cloud;
    QString uid;
    std::optional<firebase::FirebaseStorage> storage;
    QTemporaryDir folder;
    std::optional<browser::ThumbnailCache> cache;
    std::optional<firebase::Firestore> db;
    std::optional<repositories::ClipsRepository> clips;
    std::optional<repositories::DatabaseRepository> database;

    DemoProjectStage() = default;
    DemoProjectStage(const DemoProjectStage &) = delete;
    DemoProjectStage &operator=(const DemoProjectStage &) = delete;
    ~DemoProjectStage()
    {
        if (cache)
            browser::ThumbnailCache::setInstance(nullptr);
    }

    // Signs in and makes the services; false when the cache's folder could not be made.
    bool start(qint64 cacheBytes, bool documents = true)
    {
        const LocalStack &stack = LocalStack::get();
        stack.applyToEnvironment();
        cloud.emplace();
        const app::DemoAccount demo = app::demoAccount();
        uid = runToEnd(cloud->auth->signInWithEmailAndPassword(demo.email, demo.password)).uid;
        firebase::StorageOptions options = firebase::StorageOptions::forApp(*cloud->app);
        options.tokenProvider = cloud->auth->tokenProvider();
        storage.emplace(*cloud->app, options);
        if (!folder.isValid())
            return false;
        cache.emplace(browser::ThumbnailCache::Options {
            folder.path(), cacheBytes, browser::ThumbnailCache::storageResolver(*storage) });
        browser::ThumbnailCache::setInstance(&*cache);
        if (!documents)
            return true;
        db.emplace(firestoreOptions(), cloud->auth->tokenProvider());
        clips.emplace(*db);
        database.emplace(*db);
        return true;
    }

    // Firestore of the local stack's project.
    static firebase::FirestoreOptions firestoreOptions() { return stackFirestoreOptions(); }

    // The documents of the demo project's clip collection ("clips", "clips_basic") that keep
    // accepts (every one without it), as list items' field maps named by their document ids.
    QVariantList clipItems(
        const QString &collection, const std::function<bool(const QVariantMap &)> &keep = {})
    {
        QVariantList items;
        const firebase::QuerySnapshot list = runToEnd(
            db->collection(QStringLiteral("projects/") + kProjectId + QLatin1Char('/') + collection)
                .get());
        for (const firebase::DocumentSnapshot &doc : list.documents) {
            QVariantMap map = doc.data();
            if (keep && !keep(map))
                continue;
            map.insert(QStringLiteral("name"), doc.id());
            items.append(browser::ClipBasic::fromJson(map).toJson());
        }
        return items;
    }
};

} // namespace kestrane::test_support
