// The transfers screen loaded from the module into a window over a fake repository, during an
// upload: no QML warnings, the upload row with the manager's figures, the machines with their
// switches for an administrator (and not for anyone else), the shooting days with their counts.
// With KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "features/transfer/transfers_page_model.h"

#include "features/projects/testing/fake_projects_repository.h"
#include "features/transfer/testing/fake_transfers_repository.h"
#include "features/transfer/testing/transfer_samples.h"
#include "utils/testing/screen_test.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kestrane::transfer
{
namespace
{

using projects::Project;
using test_support::transferFile;
using users::Permission;

// The transfer manager's figures during an upload.
class UploadingFigures : public TransferFigures
{
public:
    QString totalSpeed() const override { return QStringLiteral("12.3 MB/s"); }
    // 3903 seconds are 3600 + 300 + 3, which the screen has to show as "1h, 5min, 3s".
    std::chrono::seconds timeRemaining() const override { return std::chrono::seconds(3903); }
    UploadQueueInfo uploadQueue() const override
    {
        auto job = [](const char *path) {
            jobs::JobInfo j;
            j.path = QString::fromLatin1(path);
            return j;
        };
        // One priority level with four jobs, told apart by the folder in their paths: one in
        // _stills, one in _graded, two in _proxy and none for the log count. The upload row must
        // therefore read 1, 1, 0 and 2.
        return UploadQueueInfo::fromPriorityQueues({ { job("/u/P/_stills/a.mp4"),
            job("/u/P/_graded/b.mp4"), job("/u/P/_proxy/Day1/c.mov"),
            job("/u/P/_proxy/Day1/d.mov") } });
    }
};

// An empty percent stands for a machine that has not reported any progress.
TransferMachine machine(const char *user, const char *id, const char *name, bool enabled,
    std::optional<double> percent)
{
    TransferMachineFields f;
    f.userId = QString::fromLatin1(user);
    f.userName = QStringLiteral("Rita Receiver");
    f.machineId = QString::fromLatin1(id);
    f.machineName = QString::fromLatin1(name);
    f.enabled = enabled;
    f.percentDone = percent;
    return TransferMachine(f);
}

class TransfersScreen
    : public test_support::PageScreenTestOf<test_support::ScreenSuite::Texts::none>
{
protected:
    TransfersScreen()
    {
        // These ids have to agree with the rest of the fixture: choose() publishes the project
        // "p1", and feed() files this machine's transfers under "p1/u1@MAC-1", made from the
        // project, this user and the machine id given in makeCubit(). If one of them differs, the
        // screen gets no data.
        current.setCurrentUserId(QStringLiteral("u1"));
        current.setCurrentProjectId(QStringLiteral("p1"));
        users::UserInfo me;
        me.id = QStringLiteral("u1");
        user.setValue(me);
    }

    // Publishes the project with the given permissions, from which the model's admin() is
    // answered. The feed is the one of "p1", the project selected in the constructor.
    void choose(QList<Permission> permissions)
    {
        Project p = Project::empty();
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("Feature");
        p.aspectRatio = 1.5;
        p.permissions = std::move(permissions);
        projects.projectFeed(p.id).add(p);
    }

    std::unique_ptr<TransfersCubit> makeCubit()
    {
        TransfersCubit::Options options;
        // Fixed names keep the test independent of the computer it runs on; the machine id is also
        // part of the key used in feed().
        options.machineId = [] { return QStringLiteral("MAC-1"); };
        options.hostName = [] { return QStringLiteral("Studio-Mac.local"); };
        return std::make_unique<TransfersCubit>(current, user, transfers, options);
    }

    // Gives the cubit its three inputs: the machines, all files of the project and the files of
    // this machine. Day1 has three files of which one is completed here, Day2 has two and both are
    // completed, so the titles end in 1/3 and 2/2.
    void feed()
    {
        transfers.machines[QStringLiteral("p1")].set(
            { machine("u2", "M2", "Edit Bay", true, 37.5), machine("u3", "M3", "Colour Suite", false, std::nullopt) });
        transfers.all[QStringLiteral("p1")].set({ transferFile("Day1/a"), transferFile("Day1/b"),
            transferFile("Day1/c"), transferFile("Day2/a"), transferFile("Day2/b") });
        transfers.ofMachine[QStringLiteral("p1/u1@MAC-1")].set(
            { transferFile("Day1/a", TransferStatus::completed),
                transferFile("Day2/a", TransferStatus::completed),
                transferFile("Day2/b", TransferStatus::completed) });
    }

    std::unique_ptr<QQuickWindow> show(TransfersPageModel &model, QSize size)
    {
        return showPage(size,
            QStringLiteral("TransfersPage { anchors.fill: parent; model: window.pageModel }"),
            &model, QUrl(QStringLiteral("qrc:/test/TransfersShot.qml")));
    }
    // Returns the text of the first item found. When there is none the result is empty, so a
    // comparison with the expected text fails instead of the test crashing.
    QString textOf(QQuickWindow &window, const QString &name)
    {
        const auto found = items(window, name);
        return found.isEmpty() ? QString() : found.first()->property("text").toString();
    }

    test_support::FakeProjectsRepository projects;
    // Built from the repository above, so it has to stay declared after it. The fixture's members
    // also outlive the cubit and the model, which are locals of the tests.
    change_notifiers::CurrentProject current { projects };
    change_notifiers::CurrentUser user;
    test_support::FakeTransfersRepository transfers;
    UploadingFigures figures;
};

TEST_F(TransfersScreen, AnAdministratorDuringAnUpload)
{
    auto cubit = makeCubit();
    choose({ Permission::transfers, Permission::admin });
    // The cubit is created before the model and so is destroyed after it. The last source is the
    // navigator; without one, close() on the model does nothing.
    TransfersPageModel model({ cubit.get(), &current, &figures, nullptr });
    auto window = show(model, QSize(1000, 800));
    ASSERT_TRUE(window);
    // The window is opened before any data is fed, so that the Loading phase can be seen first and
    // the page has to take in the rows while it is already showing.
    EXPECT_EQ(model.phase(), TransfersPageModel::Phase::Loading);
    feed();
    settle();
    EXPECT_EQ(model.phase(), TransfersPageModel::Phase::Loaded);
    EXPECT_EQ(textOf(*window, QStringLiteral("uploadStatsDetails")),
        QStringLiteral("1h, 5min, 3s | 12.3 MB/s\nStills: 1, Graded: 1, Log: 0, Proxy: 2"));
    EXPECT_EQ(items(*window, QStringLiteral("machineCard-0")).size(), 1);
    EXPECT_EQ(items(*window, QStringLiteral("machineCard-1")).size(), 1);
    EXPECT_EQ(textOf(*window, QStringLiteral("machineProgress")), QStringLiteral("37.5 %"));
    EXPECT_TRUE(items(*window, QStringLiteral("transfersNoMachines")).isEmpty());
    ASSERT_EQ(items(*window, QStringLiteral("TransferCard-1")).size(), 1);
    EXPECT_EQ(model.overviewList().value(0, "title"), QStringLiteral("Day1 - 1/3"));
    EXPECT_EQ(model.overviewList().value(1, "title"), QStringLiteral("Day2 - 2/2"));
    EXPECT_EQ(model.overviewList().value(0, "complete"), false);
    EXPECT_EQ(model.overviewList().value(1, "complete"), true);
    // 1000 / 500 is exactly 2, and 1000 / 190 is 5.26, rounded up to 6. At 380 the machines fall
    // to a single column, while 380 / 190 is exactly 2.
    EXPECT_EQ(model.machineColumnsFor(1000), 2);
    EXPECT_EQ(model.overviewColumnsFor(1000), 6);
    EXPECT_EQ(model.machineColumnsFor(380), 1);
    EXPECT_EQ(model.overviewColumnsFor(380), 2);
    scene.shoot(*window, QStringLiteral("transfers_uploading"));

    // The switch of the second machine reaches the state holder.
    const auto switches = items(*window, QStringLiteral("machineSwitch"));
    // The size is asserted first because the second entry is used next. That switch belongs to
    // "Colour Suite", which was fed as disabled, so a click asks for true.
    ASSERT_EQ(switches.size(), 2);
    click(*window, switches[1]);
    // The model starts the change as a detached task that nobody waits for, so the event loop gets
    // a turn before the fake is asked what it received.
    QCoreApplication::processEvents();
    ASSERT_EQ(transfers.switched.size(), 1);
    EXPECT_EQ(transfers.switched.first(), std::make_pair(QStringLiteral("p1/u3@M3"), true));

    // Wide enough for four columns: the two cards keep their cells' shape, five times as wide
    // as high, and leave the rest of the row empty.
    window->resize(1600, 800);
    // 1600 / 500 is 3.2, rounded up to 4 columns of at most 400 each, the bound checked for the
    // card width. The tolerance of one pixel in the shape leaves room for rounding.
    settle();
    for (const char *name : { "machineCard-0", "machineCard-1" }) {
        QQuickItem *card = items(*window, QString::fromLatin1(name)).value(0);
        ASSERT_TRUE(card) << name;
        EXPECT_NEAR(card->width(), 5 * card->height(), 1.0) << name;
        EXPECT_LT(card->width(), 400.0) << name;
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    cubit->close();
}

TEST_F(TransfersScreen, AMemberWhoIsNoAdministratorSeesNoMachines)
{
    auto cubit = makeCubit();
    choose({ Permission::transfers });
    TransfersPageModel model({ cubit.get(), &current, &figures, nullptr });
    // Fed before the window opens, since this test does not look at the Loading phase.
    feed();
    auto window = show(model, QSize(380, 700));
    ASSERT_TRUE(window) << warnings.join(QLatin1Char('\n')).toStdString();
    // Hidden items are not found.
    EXPECT_TRUE(items(*window, QStringLiteral("transfersMachines")).isEmpty());
    // The upload row and the first day must be there, which shows that the machines are absent
    // because of the missing permission and not because the page failed to load.
    EXPECT_EQ(items(*window, QStringLiteral("uploadStats")).size(), 1);
    EXPECT_EQ(items(*window, QStringLiteral("TransferCard-0")).size(), 1);
    scene.shoot(*window, QStringLiteral("transfers_member"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    cubit->close();
}

TEST_F(TransfersScreen, LongNamesOfShootingDaysStayInsideTheirCards)
{
    auto cubit = makeCubit();
    choose({ Permission::transfers });
    TransfersPageModel model({ cubit.get(), &current, &figures, nullptr });
    // Files at the top of the folder tree are days of their own, named as the files.
    const char *names[] = { "A001C003_240501_R1AB_interview_wide.mov",
        "A001C004_240501_R1AB_interview_close.mov", "B002C001_240502_R2CD.mov" };
    QList<TransferFile> all;
    QList<TransferFile> mine;
    for (const char *name : names) {
        all.append(transferFile(name));
        mine.append(transferFile(name, TransferStatus::completed));
    }
    // The file stays in the list of all files, so the third day counts 0 of 1 and the other two 1
    // of 1. Cards with and without the mark are thus both measured.
    mine.removeLast(); // the last one still comes: no check mark
    transfers.machines[QStringLiteral("p1")].set({});
    transfers.all[QStringLiteral("p1")].set(all);
    transfers.ofMachine[QStringLiteral("p1/u1@MAC-1")].set(mine);
    // The same model is shown at both widths: 1000 gives six columns of days and 380 gives two, so
    // the labels are tried in cells of different widths.
    for (const QSize size : { QSize(1000, 700), QSize(380, 700) }) {
        SCOPED_TRACE(size.width());
        auto window = show(model, size);
        ASSERT_TRUE(window);
        for (int i = 0; i < 3; ++i) {
            QQuickItem *card
                = items(*window, QStringLiteral("TransferCard-") + QString::number(i)).value(0);
            ASSERT_TRUE(card) << i;
            // Card and label each have their own coordinates, so both rectangles are brought into
            // the scene's before they are compared.
            const QRectF cardRect
                = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            // The search starts at the card, so parts of other cards are not measured against this
            // one. A part that is not found in a card is simply not checked.
            for (const char *part : { "transferLabelTitle", "transferLabelCheck" })
                for (QQuickItem *item :
                    test_support::SceneWindows::findAll(card, QString::fromLatin1(part))) {
                    const QRectF r
                        = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                    EXPECT_TRUE(cardRect.contains(r)) << "card " << i << " " << part;
                    // A label can lie inside its card while its text is drawn wider than the
                    // label, which the rectangle test would miss. Half a pixel is allowed for
                    // rounding, and an item without a contentWidth reads as 0 and passes.
                    EXPECT_LE(item->property("contentWidth").toReal(), item->width() + 0.5)
                        << "card " << i << " " << part << ": the text fits its label";
                }
        }
        // The width in the name keeps the second picture from replacing the first.
        scene.shoot(
            *window, QStringLiteral("transfers_long_names_") + QString::number(size.width()));
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    cubit->close();
}

} // namespace
} // namespace kestrane::transfer
