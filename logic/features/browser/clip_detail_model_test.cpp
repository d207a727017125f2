/*
 * Checks the clip page's rules without decoding video or reaching a network. The free functions
 * are tested directly; the model runs against a fake clock, fake repositories, fake LUT files and
 * controllers that note the calls they receive. Tests change the fixture's project or hand in a
 * new record, then look at the chosen source, the order of controller calls and the records
 * written. Detached writes are given a turn of the event loop before they are counted. A second
 * fixture adds the grade stage and a LUT library whose answers can be held back.
 */
#include "features/browser/clip_detail_model.h"

#include "features/browser/testing/fake_review_repositories.h"
#include "features/colourlab/testing/fake_lut_files.h"
#include "features/player/testing/fake_video_controller.h"
#include "state/change_notifier.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

using namespace std::chrono_literals;
using test_support::FakeClipRecords;
using test_support::FakeReviewDatabase;
using test_support::FakeVideoController;
using users::Permission;

// The CDL keeps its defaults, so two grades made here differ only in their LUT address unless a
// test changes more.
colourlab::ColorCorrection grade(const QString &lut)
{
    colourlab::ColorCorrection c;
    c.sourceName = QStringLiteral("A001C003");
    c.lutURL = lut;
    c.lutName = QStringLiteral("show.cube");
    return c;
}

// Has an H.264 proxy but no log proxy, waveform, grade or rating of its own; tests add what they
// need. The in point has a fraction of a millisecond so that the rounding shows: 1.2345 s must
// become 1234 ms.
ClipWithDetails record()
{
    ClipWithDetails clip;
    clip.name = QStringLiteral("A001C003");
    clip.scene = QStringLiteral("12");
    clip.shot = QStringLiteral("A");
    clip.take = QStringLiteral("3");
    clip.h264 = QStringLiteral("http://127.0.0.1/h264.mp4");
    clip.still = QStringLiteral("http://127.0.0.1/still.jpg");
    clip.thumb = QStringLiteral("http://127.0.0.1/thumb.jpg");
    clip.inPoint = 1.2345;
    return clip;
}

TEST(VideoSourceChoice, Table)
{
    struct Case {
        const char *what;
        // The flags stand in this order in the rows below. gradesApplied is handed to the function
        // independently of graded, so a row can say that grades apply to a clip that has none and
        // test the function's own guard.
        bool hasLog, graded, hasWaveform, waveformMode, gradesApplied;
        VideoSourceKind expected;
    };
    const Case cases[] = {
        { "plain clip", false, false, false, false, false, VideoSourceKind::H264 },
        { "log proxy without grade", true, false, false, false, true, VideoSourceKind::H264 },
        { "graded log proxy where grades apply", true, true, false, false, true,
            VideoSourceKind::Log },
        // This desktop build cannot lay the grade over the log picture: the H.264 proxy.
        { "graded log proxy where grades do not apply", true, true, false, false, false,
            VideoSourceKind::H264 },
        { "grade without log proxy", false, true, false, false, true, VideoSourceKind::H264 },
        { "waveform mode", true, true, true, true, true, VideoSourceKind::Waveform },
        { "waveform mode without waveform", true, true, false, true, true, VideoSourceKind::Log },
        { "waveform address outside waveform mode", false, false, true, false, false,
            VideoSourceKind::H264 },
    };
    for (const Case &c : cases) {
        // A fresh record for each row, so no address or grade is carried over from the row before.
        ClipWithDetails clip = record();
        clip.log = c.hasLog ? QStringLiteral("http://127.0.0.1/log.mp4") : QString();
        if (c.graded)
            clip.lastUpdatedColorCorrection = grade(QStringLiteral("gs://b/lut.cube"));
        clip.waveform = c.hasWaveform ? QStringLiteral("http://127.0.0.1/wave.mp4") : QString();
        const VideoSource source = chooseVideoSource(clip, c.waveformMode, c.gradesApplied);
        EXPECT_EQ(source.kind, c.expected) << c.what;
        // Derived from the expected kind, which also catches a result of the right kind with
        // another video's address.
        const QString expectedAddress = c.expected == VideoSourceKind::Log ? clip.log
            : c.expected == VideoSourceKind::Waveform                      ? clip.waveform
                                                                           : clip.h264;
        EXPECT_EQ(source.address, expectedAddress) << c.what;
    }
}

TEST(ClipTitle, SceneShotTakeOrName)
{
    ClipWithDetails clip = record();
    EXPECT_EQ(clipTitle(clip), QStringLiteral("12 - A - 3"));
    EXPECT_EQ(clipSubtitle(clip), QStringLiteral("A001C003"));
    // An empty middle part must take its separator with it.
    clip.shot.clear();
    EXPECT_EQ(clipTitle(clip), QStringLiteral("12 - 3"));
    // Both forms of an unknown scene make the title fall back to the name, although a take is
    // still set, and leave the subtitle empty so that the name is not shown twice.
    for (const QString &scene : { QString(), QStringLiteral("?") }) {
        clip.scene = scene;
        EXPECT_EQ(clipTitle(clip), QStringLiteral("A001C003"));
        EXPECT_EQ(clipSubtitle(clip), QString());
    }
}

TEST(SpeechSegments, TwoNumbersOrSkipped)
{
    // The second text fails on its end number and the third has no separator. The good ones around
    // them must survive in their order.
    const auto segments = parseSpeechSegments({ QStringLiteral("0.50|2.25"), QStringLiteral("3|x"),
        QStringLiteral("4"), QStringLiteral("5.5|6.75") });
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0], std::make_pair(0.5, 2.25));
    EXPECT_EQ(segments[1], std::make_pair(5.5, 6.75));
}

TEST(Placeholder, ListItemWithTheMarker)
{
    ClipBasic item;
    item.name = QStringLiteral("B002C001");
    item.thumb = QStringLiteral("http://127.0.0.1/t.jpg");
    // Name and thumbnail show that the item's fields survive the way through JSON; the address
    // shows that the marker is set afterwards.
    const ClipWithDetails clip = placeholderClip(item);
    EXPECT_EQ(clip.name, item.name);
    EXPECT_EQ(clip.thumb, item.thumb);
    EXPECT_EQ(clip.h264, kPlaceholderProxy);
    EXPECT_FALSE(hasPlayableProxy(clip));
}

// The model gets pointers to the fakes below and lambdas that read the fixture. It is a local of
// each test, so it is destroyed before the members it uses.
class ClipDetailTest : public ::testing::Test
{
protected:
    ClipDetailTest()
    {
        project.id = QStringLiteral("p1");
        // Differs from the 16:9 of the waveform video, so a test can tell which of the two ratios
        // is in use.
        project.aspectRatio = 2.39;
        user.id = QStringLiteral("u1");
        user.email = QStringLiteral("viewer@example.com");
    }

    // Neither the grade stage nor a LUT library is set, so graded clips made here keep to their
    // H.264 proxy. By default index and page are both 0 and the page is current.
    std::unique_ptr<ClipDetailModel> make(ClipWithDetails clip, int index = 0, int current = 0)
    {
        ClipDetailModel::Sources sources;
        sources.project = [this] { return project; };
        sources.projectChanges = &projectChanges;
        sources.user = [this] { return user; };
        sources.database = &database;
        sources.clips = &clips;
        sources.clock = &clock;
        auto model = std::make_unique<ClipDetailModel>(sources, index, std::move(clip));
        // A new model has no current page. Without this call it would pause its controller and
        // write no viewing records.
        model->setCurrentPage(current);
        return model;
    }
    // A controller of a clip of that length, initialised at once by the model.
    static void lengthOf(FakeVideoController &controller, std::chrono::milliseconds duration)
    {
        player::VideoValue v;
        v.duration = duration;
        controller.set(v);
    }
    // Gives the detached writes a turn of the event loop, so that their results can be checked.
    void drain() { QCoreApplication::processEvents(); }

    // Moves only when a test advances it, which makes the number of ticks exact: 30 s are six
    // ticks of 5 s.
    async::FakeClock clock;
    projects::Project project = projects::Project::empty();
    state::ChangeNotifier projectChanges;
    users::UserInfo user;
    FakeReviewDatabase database;
    FakeClipRecords clips;
};

TEST_F(ClipDetailTest, StartsAtTheInPointLoopsAndPlaysOnItsPage)
{
    auto model = make(record());
    EXPECT_TRUE(model->hasPlayer());
    EXPECT_EQ(model->source(), QUrl(QStringLiteral("http://127.0.0.1/h264.mp4")));
    EXPECT_EQ(model->startPositionMs(), 1234);
    EXPECT_TRUE(model->pictureUntilFirstFrame());
    FakeVideoController controller;
    lengthOf(controller, 10s);
    model->attach(&controller);
    EXPECT_TRUE(controller.looping);
    // The order matters as much as the calls: playing before the seek would show the clip's
    // beginning first.
    EXPECT_EQ(controller.calls,
        (QStringList {
            QStringLiteral("initialise"), QStringLiteral("seek 1234"), QStringLiteral("play") }));
}

TEST_F(ClipDetailTest, WaitsForInitialisationBeforeItSeeks)
{
    auto model = make(record(), 1, 0);
    // Notes the call but leaves the value uninitialised, as a real player does while it is still
    // opening its video.
    class Lazy : public FakeVideoController
    {
    public:
        void initialise() override { calls.append(QStringLiteral("initialise")); }
    } controller;
    model->attach(&controller);
    // No seek yet: the start stays pending until the controller reports that it is initialised.
    EXPECT_EQ(controller.calls, QStringList { QStringLiteral("initialise") });
    // Reports the change as a late initialisation would, which makes the pending start happen.
    controller.update([](player::VideoValue &v) {
        v.initialised = true;
        v.duration = 10s;
    });
    // Not its page: paused at the in point.
    EXPECT_EQ(controller.calls.mid(1),
        (QStringList { QStringLiteral("seek 1234"), QStringLiteral("pause") }));
}

TEST_F(ClipDetailTest, PlaysOnlyWhileItsPageIsCurrent)
{
    auto model = make(record(), 2, 2);
    FakeVideoController controller;
    lengthOf(controller, 10s);
    model->attach(&controller);
    // Drops the calls made while attaching, so that only those of the two page changes remain.
    controller.calls.clear();
    model->setCurrentPage(3);
    EXPECT_FALSE(model->isCurrent());
    model->setCurrentPage(2);
    EXPECT_EQ(controller.calls, (QStringList { QStringLiteral("pause"), QStringLiteral("play") }));
}

TEST_F(ClipDetailTest, PlaceholderShowsThePictureWithoutNotAvailableLine)
{
    ClipBasic item;
    item.name = QStringLiteral("A001C003");
    item.still = QStringLiteral("http://127.0.0.1/still.jpg");
    auto model = make(placeholderClip(item));
    EXPECT_FALSE(model->hasPlayer());
    // The marker address is not empty, so a record that has yet to arrive is not reported as a
    // missing video.
    EXPECT_FALSE(model->videoNotAvailable());
    EXPECT_EQ(model->source(), QUrl());

    // The real record without proxy: the line.
    ClipWithDetails real = record();
    // An empty address in a real record is the opposite case: there is no player here either, but
    // now the page says so.
    real.h264.clear();
    model->setClip(real);
    EXPECT_FALSE(model->hasPlayer());
    EXPECT_TRUE(model->videoNotAvailable());

    // With a proxy: the player from the in point.
    model->setClip(record());
    EXPECT_TRUE(model->hasPlayer());
    // The source has changed twice by now, but without a controller there was no position to keep,
    // so the in point still holds.
    EXPECT_EQ(model->startPositionMs(), 1234);
}

TEST_F(ClipDetailTest, TenSecondClipWritesFourViewingRecords)
{
    auto model = make(record());
    FakeVideoController controller;
    lengthOf(controller, 10900ms); // 10 whole seconds: records while fewer than 20 s are logged
    model->attach(&controller);
    // Six ticks. The first four find 0, 5, 10 and 15 logged seconds and write; the last two find
    // 20, which is twice the length, and write nothing.
    clock.advance(30s);
    drain();
    ASSERT_EQ(database.views.size(), 4u);
    EXPECT_EQ(model->loggedSeconds(), 20);
    const QVariantMap &first = database.views.front().data;
    EXPECT_EQ(database.views.front().projectId, QStringLiteral("p1"));
    EXPECT_EQ(first.value(QStringLiteral("userId")).toString(), QStringLiteral("u1"));
    EXPECT_EQ(first.value(QStringLiteral("clipId")).toString(), QStringLiteral("A001C003"));
    EXPECT_EQ(first.value(QStringLiteral("playedSeconds")).toLongLong(), 5);
    // Guards against further keys slipping into the stored record.
    EXPECT_EQ(first.size(), 4);
    const QDateTime started = first.value(QStringLiteral("startedAt")).toDateTime();
    EXPECT_TRUE(started.isValid());
    EXPECT_EQ(started.timeSpec(), Qt::UTC);
    // The start is that of the viewing and not of the single record, so the four agree although
    // they were written 5 s apart.
    for (const auto &view : database.views)
        EXPECT_EQ(view.data.value(QStringLiteral("startedAt")).toDateTime(), started);
}

TEST_F(ClipDetailTest, NoRecordsWhilePausedOrOnAnotherPage)
{
    auto model = make(record());
    FakeVideoController controller;
    // Long enough that the limit of 120 s plays no part: a record can be missing only because of
    // the pause or the page.
    lengthOf(controller, 60s);
    model->attach(&controller);
    clock.advance(5s);
    ASSERT_EQ(database.views.size(), 1u);
    model->setCurrentPage(1); // paused by the page change
    clock.advance(20s);
    // The fake is started directly, past the model, to separate the two conditions: it is playing,
    // yet these four ticks must not count.
    controller.play(); // even playing, another page is current
    clock.advance(20s);
    EXPECT_EQ(database.views.size(), 1u);
    // Coming back starts the controller again through the model, so the next tick writes the
    // second record.
    model->setCurrentPage(0);
    clock.advance(5s);
    EXPECT_EQ(database.views.size(), 2u);
    // Without a controller nothing is written.
    model->attach(nullptr);
    clock.advance(20s);
    EXPECT_EQ(database.views.size(), 2u);
    drain();
}

TEST_F(ClipDetailTest, WaveformSwitchResumesWhereItWas)
{
    project.permissions = { Permission::advancedVideoOptions };
    ClipWithDetails clip = record();
    clip.waveform = QStringLiteral("http://127.0.0.1/wave.mp4");
    auto model = make(clip);
    EXPECT_TRUE(model->waveformAvailable());
    EXPECT_DOUBLE_EQ(model->aspectRatio(), 2.39);
    FakeVideoController proxy;
    lengthOf(proxy, 10s);
    model->attach(&proxy);
    // Stands for 4.2 s of playback; the switch below has to read it from this controller.
    proxy.update([](player::VideoValue &v) { v.position = 4200ms; });

    model->toggleWaveform();
    EXPECT_TRUE(model->waveformMode());
    EXPECT_EQ(model->source(), QUrl(clip.waveform));
    EXPECT_DOUBLE_EQ(model->aspectRatio(), 16.0 / 9.0);
    EXPECT_EQ(model->startPositionMs(), 4200);
    // After a switch the still would flash over a video that was already running, so it is not
    // offered.
    EXPECT_FALSE(model->pictureUntilFirstFrame());
    FakeVideoController wave;
    lengthOf(wave, 10s);
    model->attach(&wave);
    // Exactly one seek, to the position taken over from the first controller and not to the in
    // point.
    EXPECT_EQ(wave.seeks, QList<std::chrono::milliseconds> { 4200ms });
    wave.update([](player::VideoValue &v) { v.position = 7000ms; });

    // The way back takes its position from the waveform's controller, so 7 s replaces the 4.2 s
    // stored earlier.
    model->toggleWaveform();
    EXPECT_EQ(model->source(), QUrl(clip.h264));
    EXPECT_DOUBLE_EQ(model->aspectRatio(), 2.39);
    EXPECT_EQ(model->startPositionMs(), 7000);
}

TEST_F(ClipDetailTest, NoWaveformCallbackWithoutRightOrAddress)
{
    ClipWithDetails clip = record();
    clip.waveform = QStringLiteral("http://127.0.0.1/wave.mp4");
    auto model = make(clip);
    EXPECT_FALSE(model->waveformAvailable()); // no advancedVideoOptions
    // Changing the fixture's project is not enough: the model keeps its own copy and reads it
    // again when notified.
    project.permissions = { Permission::advancedVideoOptions };
    projectChanges.notifyListeners();
    EXPECT_TRUE(model->waveformAvailable());
    clip.waveform.clear();
    model->setClip(clip);
    EXPECT_FALSE(model->waveformAvailable());
    // The right is still granted here, so it is the missing address alone that blocks the switch.
    model->toggleWaveform(); // nothing without a waveform address
    EXPECT_FALSE(model->waveformMode());
}

TEST_F(ClipDetailTest, ChoosesAgainWhenTheAddressesChangeAndResumes)
{
    auto model = make(record());
    FakeVideoController controller;
    lengthOf(controller, 10s);
    model->attach(&controller);
    controller.update([](player::VideoValue &v) { v.position = 3000ms; });
    int changes = 0;
    // Connected after the model is set up, so only the changes caused by the records below are
    // counted.
    QObject::connect(model.get(), &ClipDetailModel::sourceChanged, [&] { ++changes; });

    // A grade and a log proxy arrive: this build cannot show the grade, the proxy stays.
    ClipWithDetails graded = record();
    graded.log = QStringLiteral("http://127.0.0.1/log.mp4");
    graded.lastUpdatedColorCorrection = grade(QStringLiteral("gs://b/one.cube"));
    model->setClip(graded);
    // Without the stage no LUT is requested, the choice stays the same and the view has no reason
    // to build a new controller.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(model->videoSource().kind, VideoSourceKind::H264);

    // A new proxy address: a new source, resumed at the position reached.
    graded.h264 = QStringLiteral("http://127.0.0.1/h264-v2.mp4");
    model->setClip(graded);
    // One signal for one new address. The controller was initialised at 3 s, and that position
    // replaces the in point.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model->source(), QUrl(graded.h264));
    EXPECT_EQ(model->startPositionMs(), 3000);
}

// The pages where the window runs the grade stage, over the LUT files of `lutFiles`.
class GradedClipDetailTest : public ClipDetailTest
{
protected:
    GradedClipDetailTest()
    {
        // The two cubes hold different values, so they are distinct LUTs. The third entry has
        // content that is not a LUT, and the "gone" address is left out so that fetching it fails.
        lutFiles.files.insert(kShowLut, test_support::flatCube(0.25));
        lutFiles.files.insert(kOtherLut, test_support::flatCube(0.75));
        lutFiles.files.insert(kPictureLut, QByteArrayLiteral("GIF89a"));
    }

    // No controller, user or notifier is set and the page is never made current: these tests look
    // only at the choice of source and the grade's settings.
    std::unique_ptr<ClipDetailModel> makeGraded(ClipWithDetails clip, bool stage = true)
    {
        ClipDetailModel::Sources sources;
        sources.project = [this] { return project; };
        sources.clock = &clock;
        sources.gradeStage = stage;
        sources.luts = &luts;
        return std::make_unique<ClipDetailModel>(sources, 0, std::move(clip));
    }

    static ClipWithDetails gradedRecord(const QString &lut)
    {
        ClipWithDetails clip = record();
        clip.log = QStringLiteral("http://127.0.0.1/log.mp4");
        clip.lastUpdatedColorCorrection = grade(lut);
        return clip;
    }

    static inline const QString kShowLut = QStringLiteral("gs://b/show.cube");
    static inline const QString kOtherLut = QStringLiteral("gs://b/other.cube");
    static inline const QString kPictureLut = QStringLiteral("gs://b/still.cube");
    static inline const QString kMissingLut = QStringLiteral("gs://b/gone.cube");
    test_support::FakeLutFiles lutFiles;
    // Has to stay below lutFiles, because members are initialised in the order of their
    // declaration and this one is built from it.
    colourlab::LutLibrary luts { lutFiles.fetch() };
};

TEST_F(GradedClipDetailTest, GradeChangeChoosesAgainWhereGradesApply)
{
    // Holds back the files so that the time between a grade's arrival and its LUT can be examined;
    // opening the gate lets the answer through.
    lutFiles.held = true;
    ClipWithDetails clip = record();
    clip.log = QStringLiteral("http://127.0.0.1/log.mp4");
    auto model = makeGraded(clip);
    EXPECT_EQ(model->videoSource().kind, VideoSourceKind::H264);

    // A grade arrives: the H.264 proxy plays on while its LUT loads, then the graded log proxy.
    clip.lastUpdatedColorCorrection = grade(kShowLut);
    clip.lastUpdatedColorCorrection->cdl.slope = { 1.5, 1.0, 0.5 };
    model->setClip(clip);
    // The log picture must not be seen ungraded, so the source waits for the LUT.
    EXPECT_EQ(model->videoSource().kind, VideoSourceKind::H264);
    EXPECT_FALSE(model->gradesApplied());
    lutFiles.gate.open();
    // The answer alone causes the switch: no new record was set after the gate was opened.
    EXPECT_EQ(model->videoSource().kind, VideoSourceKind::Log);
    EXPECT_EQ(model->source(), QUrl(clip.log));
    EXPECT_TRUE(model->gradesApplied());
    EXPECT_EQ(model->gradeSlope(), QVector3D(1.5F, 1.0F, 0.5F));
    EXPECT_EQ(model->gradeLutSize(), 2);
    EXPECT_FALSE(colourlab::publishedLutImage(model->gradeLutId()).isNull());

    // A new CDL over the same LUT re-grades the picture on screen: same source, new settings.
    int sourceChanges = 0;
    // The two signals are counted apart, because sourceChanged would make the view build a new
    // controller and interrupt playback, while gradeChanged only passes new settings to the stage.
    int gradeChanges = 0;
    QObject::connect(model.get(), &ClipDetailModel::sourceChanged, [&] { ++sourceChanges; });
    QObject::connect(model.get(), &ClipDetailModel::gradeChanged, [&] { ++gradeChanges; });
    clip.lastUpdatedColorCorrection->cdl.saturation = 1.4;
    clip.lastUpdatedColorCorrection->cdl.offset = { 0.1, 0.0, -0.1 };
    // The LUT address is the one already held, so the LUT is reused with the new CDL and the grade
    // is announced once.
    model->setClip(clip);
    EXPECT_EQ(sourceChanges, 0);
    EXPECT_EQ(gradeChanges, 1);
    EXPECT_DOUBLE_EQ(model->gradeSaturation(), 1.4);
    EXPECT_EQ(model->gradeOffset(), QVector3D(0.1F, 0.0F, -0.1F));
    EXPECT_EQ(lutFiles.fetched.size(), 1) << "the LUT is fetched once";

    // The grade goes: the H.264 proxy.
    clip.lastUpdatedColorCorrection.reset();
    // Dropping the grade also clears the LUT, so the image id is empty again.
    model->setClip(clip);
    EXPECT_EQ(model->videoSource().kind, VideoSourceKind::H264);
    EXPECT_FALSE(model->gradesApplied());
    EXPECT_EQ(model->gradeLutId(), QString());
}

TEST_F(GradedClipDetailTest, ANewLutReplacesTheOldOneWhenItIsThere)
{
    auto model = makeGraded(gradedRecord(kShowLut));
    // With nothing held back, the LUT arrives while the model is being constructed, so the log
    // proxy is chosen from the start.
    ASSERT_EQ(model->videoSource().kind, VideoSourceKind::Log);
    const QString shown = model->gradeLutId();

    lutFiles.held = true;
    model->setClip(gradedRecord(kOtherLut));
    EXPECT_EQ(model->gradeLutId(), shown) << "the old grade stays while the new LUT loads";
    // The old LUT still counts as a ready grade. If it were dropped at once, the picture would
    // change to H.264 and back during loading.
    EXPECT_EQ(model->videoSource().kind, VideoSourceKind::Log);
    lutFiles.gate.open();
    EXPECT_NE(model->gradeLutId(), shown);
    EXPECT_TRUE(model->gradesApplied());

    // A LUT that cannot be had: no grade can be shown, the H.264 proxy plays.
    lutFiles.held = false;
    // Here an old LUT is held as well, but a failed load ends it: keeping it would show the clip
    // under a grade that is no longer its own.
    model->setClip(gradedRecord(kMissingLut));
    EXPECT_FALSE(model->gradesApplied());
    EXPECT_EQ(model->videoSource().kind, VideoSourceKind::H264);
}

TEST_F(GradedClipDetailTest, TheWaveformVideoIsNotGraded)
{
    ClipWithDetails clip = gradedRecord(kShowLut);
    clip.waveform = QStringLiteral("http://127.0.0.1/wave.mp4");
    auto model = makeGraded(clip);
    ASSERT_TRUE(model->gradesApplied());
    // The LUT stays loaded. gradesApplied turns false only because the source is no longer the log
    // proxy.
    model->toggleWaveform();
    EXPECT_EQ(model->videoSource().kind, VideoSourceKind::Waveform);
    EXPECT_FALSE(model->gradesApplied()) << "the grade stage stays off the waveform";
    model->toggleWaveform();
    // No new load is needed on the way back, since the grade was kept through the waveform.
    EXPECT_EQ(model->videoSource().kind, VideoSourceKind::Log);
    EXPECT_TRUE(model->gradesApplied());
}

TEST_F(GradedClipDetailTest, WhatCannotBeGradedPlaysTheH264Proxy)
{
    struct Case {
        const char *what;
        ClipWithDetails clip;
        bool stage;
    };
    // Each of the records made here lacks just one of the things a graded picture needs, so a
    // failing row points to a single condition.
    ClipWithDetails withoutGrade = gradedRecord(kShowLut);
    withoutGrade.lastUpdatedColorCorrection.reset();
    ClipWithDetails withoutLog = gradedRecord(kShowLut);
    withoutLog.log.clear();
    const Case cases[] = {
        { "a clip without a grade", withoutGrade, true },
        { "a LUT that cannot be fetched", gradedRecord(kMissingLut), true },
        { "a LUT that does not parse", gradedRecord(kPictureLut), true },
        { "a clip without a log address", withoutLog, true },
        { "a window without the grade stage", gradedRecord(kShowLut), false },
    };
    for (const Case &c : cases) {
        auto model = makeGraded(c.clip, c.stage);
        EXPECT_EQ(model->videoSource().kind, VideoSourceKind::H264) << c.what;
        EXPECT_EQ(model->source(), QUrl(c.clip.h264)) << c.what;
        EXPECT_FALSE(model->gradesApplied()) << c.what;
    }
    // The three rows with this LUT lack the grade, the log address or the stage, and each must
    // stop before the library is asked. The two rows that do load use other addresses.
    EXPECT_EQ(lutFiles.fetched.count(kShowLut), 0) << "no LUT is fetched that cannot show";
}

TEST_F(ClipDetailTest, RatingShownStoredAndCleared)
{
    ClipWithDetails clip = record();
    // The record has no rating of its own yet, so the imported one shows; the 3 set below then
    // takes its place.
    clip.ratingImported = 2;
    auto model = make(clip);
    EXPECT_EQ(model->rating(), 2);
    clip.rating = 3;
    model->setClip(clip);
    EXPECT_EQ(model->rating(), 3);
    // The three values cover clearing, rounding up and a whole number. 3.2 must be stored as 4,
    // the same as the 4 after it.
    model->updateRating(0);
    model->updateRating(3.2);
    model->updateRating(4);
    drain();
    ASSERT_EQ(clips.merges.size(), 3u);
    // Clearing writes an explicit 0 and no other field; the key is not removed.
    EXPECT_EQ(clips.merges[0].data, (QVariantMap { { QStringLiteral("rating"), qint64(0) } }));
    EXPECT_EQ(clips.merges[1].data.value(QStringLiteral("rating")).toLongLong(), 4);
    EXPECT_EQ(clips.merges[2].data.value(QStringLiteral("rating")).toLongLong(), 4);
    EXPECT_EQ(clips.merges[2].projectId, QStringLiteral("p1"));
    EXPECT_EQ(clips.merges[2].clipId, QStringLiteral("A001C003"));
}

TEST_F(ClipDetailTest, PermissionsAndWatermark)
{
    struct Case {
        QList<Permission> permissions;
        // Whether the project asks for a watermark. The five flags after it are the expected
        // results in the order in which they are checked below.
        bool addWatermark;
        bool rate, metadata, comments, download, watermark;
    };
    const Case cases[] = {
        { {}, false, false, false, false, false, false },
        { {}, true, false, false, false, false, true },
        { { Permission::hideWatermark }, true, false, false, false, false, false },
        { { Permission::comments }, false, true, false, true, false, false },
        { { Permission::metadata, Permission::download }, true, false, true, false, true, true },
    };
    // One model serves all the rows, so each row also shows that rights granted by the row before
    // are taken away again.
    auto model = make(record());
    for (const Case &c : cases) {
        project.permissions = c.permissions;
        project.addWatermark = c.addWatermark;
        projectChanges.notifyListeners();
        EXPECT_EQ(model->canRate(), c.rate);
        EXPECT_EQ(model->showMetadata(), c.metadata);
        EXPECT_EQ(model->showComments(), c.comments);
        EXPECT_EQ(model->showDownload(), c.download);
        EXPECT_EQ(model->watermarkShown(), c.watermark);
    }
    // The text is the user's email whatever the project says; whether it is shown is decided
    // separately.
    EXPECT_EQ(model->watermarkText(), QStringLiteral("viewer@example.com"));
}

} // namespace
} // namespace kestrane::browser
