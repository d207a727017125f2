/*
 * Decides which video one clip page plays and keeps playback, viewing records, rating and download
 * in step with the clip, the project and the current page. A new record enters through setClip(),
 * which settles the grade first and then the source, because the log proxy is chosen only once a
 * LUT is held. A change of source stores the position reached and emits sourceChanged(); the view
 * answers with a new controller, which attach() initialises and controllerChanged() starts once.
 * Page and index changes meet in playIfOnScreen(). Database writes and downloads run as detached
 * coroutines that handle their own errors.
 */
#include "features/browser/clip_detail_model.h"

#include "async/error_text.h"
#include "async/tasks.h"
#include "features/authentication/refusal_notice.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/browser/clip_download.h"
#include "features/browser/clip_metadata.h"
#include "features/player/watermark.h"
#include "generated/l10n/l10n.h"
#include "intl/message_lookup.h"
#include "logging/logger.h"
#include "repositories/clips_repository.h"
#include "repositories/database_repository.h"
#include "state/change_notifier.h"
#include "state/set_if_changed.h"
#include "utils/loggers.h"

#include <QDir>
#include <QNetworkAccessManager>

#include <cmath>

namespace kestrane::browser
{
namespace
{

logging::Logger &clipDetailModelLog()
{
    return utils::logger(utils::kClipDetailLogger);
}

constexpr double kWaveformAspectRatio = 16.0 / 9.0;
constexpr std::chrono::seconds kNoticeTime { 4 };

// The address without its query, which may carry an access token.
QString loggable(const QUrl &address)
{
    return address.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

// Not awaited by the view: a failed write is logged; a refusal (the right to rate taken while
// the page was open) is told, since the stars then stay as they were.
QCoro::Task<void> storeRating(repositories::IClipsRepository *clips, QString projectId,
    QString name, qint64 stars, authentication::ScaffoldMessenger *messenger)
{
    // The id and name are parameters by value because the coroutine is detached and runs on after
    // the caller's frame has gone.
    QVariantMap data;
    data.insert(QStringLiteral("rating"), stars);
    try {
        // A refusal comes back as true and has already been shown to the user, so it is only
        // logged here; other failures arrive as exceptions in the catch below.
        const bool refused
            = co_await authentication::tellIfRefused(clips->setClipData(projectId, name, data),
                QStringLiteral("You may no longer rate this clip: the rating was not stored."),
                messenger);
        if (refused)
            clipDetailModelLog().warning(QStringLiteral("The rating of ") + name + QStringLiteral(" was refused"));
    } catch (const std::exception &e) {
        clipDetailModelLog().warning(QStringLiteral("Failed to store the rating of ") + name + QStringLiteral(": ")
            + QString::fromUtf8(e.what()));
    }
}

// Takes its id and record by value for the same reason as storeRating(). An error must end here,
// since a detached task has no caller to receive it.
QCoro::Task<void> writeView(
    repositories::IDatabaseRepository *database, QString projectId, QVariantMap view)
{
    try {
        co_await database->logClipView(projectId, view);
    } catch (const std::exception &e) {
        clipDetailModelLog().warning(
            QStringLiteral("Failed to write a viewing record: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

ClipWithDetails placeholderClip(const ClipBasic &item)
{
    ClipWithDetails clip = ClipWithDetails::fromJson(item.toJson());
    clip.h264 = kPlaceholderProxy;
    return clip;
}

bool hasPlayableProxy(const ClipWithDetails &clip)
{
    return !clip.h264.isEmpty() && clip.h264 != kPlaceholderProxy;
}

// The order is the priority: waveform, then graded log, then H.264. A wish that cannot be met
// falls through, so waveform mode on a clip without a waveform still gives the graded log proxy.
// The H.264 address is returned even when it is empty or the marker; source() filters that.
VideoSource chooseVideoSource(const ClipWithDetails &clip, bool waveformMode, bool gradesApplied)
{
    if (waveformMode && !clip.waveform.isEmpty())
        return { VideoSourceKind::Waveform, clip.waveform };
    if (gradesApplied && !clip.log.isEmpty() && clip.lastUpdatedColorCorrection)
        return { VideoSourceKind::Log, clip.log };
    return { VideoSourceKind::H264, clip.h264 };
}

// With scene "12", shot "A" and take "3" the title is "12 - A - 3"; with an empty shot it is "12 -
// 3", without a doubled dash. Only the scene is tested for "?".
QString clipTitle(const ClipWithDetails &clip)
{
    if (clip.scene.isEmpty() || clip.scene == QStringLiteral("?"))
        return clip.name;
    QStringList parts;
    for (const QString &part : { clip.scene, clip.shot, clip.take })
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(" - "));
}

// The condition has to stay the same as in clipTitle(), or the name would appear twice or not at
// all.
QString clipSubtitle(const ClipWithDetails &clip)
{
    if (clip.scene.isEmpty() || clip.scene == QStringLiteral("?"))
        return QString();
    return clip.name;
}

// "0.50|2.25" gives (0.5, 2.25), while "3|x" and "4" are skipped. One bad text does not cost the
// others, and the remaining segments keep their order.
QList<std::pair<double, double>> parseSpeechSegments(const QStringList &texts)
{
    QList<std::pair<double, double>> segments;
    for (const QString &text : texts) {
        const QStringList parts = text.split(u'|');
        bool startOk = false;
        bool endOk = false;
        const double start = parts.size() == 2 ? parts[0].trimmed().toDouble(&startOk) : 0.0;
        const double end = parts.size() == 2 ? parts[1].trimmed().toDouble(&endOk) : 0.0;
        if (!startOk || !endOk) {
            clipDetailModelLog().warning(QStringLiteral("Skipping the speech segment \"") + text
                + QStringLiteral("\": not two numbers separated by \"|\""));
            continue;
        }
        segments.append({ start, end });
    }
    return segments;
}

ClipDetailModel::ClipDetailModel(Sources sources, int index, ClipWithDetails clip, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_index(index)
    , m_clip(std::move(clip))
{
    async::Clock &clock = m_sources.clock ? *m_sources.clock : async::defaultClock();
    // Taken once per model, so the viewing records of one page share the same start time.
    m_viewStartedAt = m_sources.nowUtc
        ? m_sources.nowUtc()
        : utils::DateTime::fromMicrosecondsSinceEpoch(clock.now().time_since_epoch().count(), true);
    if (m_sources.projectChanges)
        connect(m_sources.projectChanges, &state::ChangeNotifier::changed, this,
            &ClipDetailModel::readProject);
    // Read before the first choice of source and before the view can connect, so the page starts
    // with the real project and not the empty one.
    readProject();
    connect(this, &ClipDetailModel::clipChanged, this, &ClipDetailModel::metadataRowsChanged);
    connect(intl::LocaleNotifier::instance(), &intl::LocaleNotifier::defaultLocaleChanged, this,
        &ClipDetailModel::metadataRowsChanged);
    // No LUT is held yet, so this first choice is the H.264 address. It must be set before
    // updateControllerLuts() below: the library may answer within the call, and chooseSource()
    // then compares with this value to announce the switch to the log proxy.
    m_source = chooseVideoSource(m_clip, m_waveformMode, gradeReady());
    // The timer ticks for the model's whole life, playing or not; logView() decides whether a tick
    // counts.
    m_viewTimer = clock.periodic(kViewInterval, [this] { logView(); });
    updateControllerLuts();
}

ClipDetailModel::~ClipDetailModel() = default;

void ClipDetailModel::readProject()
{
    projects::Project next = m_sources.project ? m_sources.project() : projects::Project::empty();
    // An equal project stops here, so a notification that changed nothing for this page does not
    // make the view read its properties again.
    if (!state::setIfChanged(m_project, std::move(next)))
        return;
    Q_EMIT projectChanged();
    Q_EMIT clipChanged(); // what the permissions show of the clip
    Q_EMIT sourceChanged(); // the aspect ratio
}

void ClipDetailModel::setClip(ClipWithDetails clip)
{
    // Compared before the move below, which overwrites the old record. The log address counts as
    // well, because a grade without a log proxy is not loaded.
    const bool gradeChanged = clip.lastUpdatedColorCorrection != m_clip.lastUpdatedColorCorrection
        || clip.log != m_clip.log;
    if (!state::setIfChanged(m_clip, std::move(clip)))
        return;
    Q_EMIT clipChanged();
    Q_EMIT projectChanged(); // the waveform button
    // Comes before chooseSource(), which asks gradeReady(). When the grade has been removed, the
    // held LUT is dropped first and the choice then falls back to H.264.
    if (gradeChanged)
        updateControllerLuts();
    chooseSource();
}

// Ends in one of three ways: no grade can be shown, the LUT already held is reused with the new
// CDL, or a LUT is requested and shown when it arrives.
void ClipDetailModel::updateControllerLuts()
{
    const std::optional<colourlab::ColorCorrection> &grade = m_clip.lastUpdatedColorCorrection;
    if (!grade || m_clip.log.isEmpty() || !m_sources.gradeStage || !m_sources.luts) {
        // Forgetting the pending address makes the answer to a request still under way be ignored,
        // so it cannot bring back a grade the clip no longer has.
        m_lutLoading.clear();
        showGrade(nullptr);
        return;
    }
    if (m_grade && m_grade->lutAddress == grade->lutURL) {
        // Matters when the grade goes from LUT A to B and back to A before B has loaded: the late
        // answer for B must not replace A.
        m_lutLoading.clear();
        showGrade(m_grade->lut); // a new CDL over the same LUT
        return;
    }
    // Until the new LUT is there the stage keeps what it shows (nothing at first: the H.264
    // proxy plays).
    if (m_lutLoading == grade->lutURL)
        return;
    // Noted before load() is called, since an answer given within the call would otherwise be
    // taken for an outdated one and dropped.
    m_lutLoading = grade->lutURL;
    m_sources.luts->load(grade->lutURL, this,
        [this, address = grade->lutURL](const colourlab::LutLibrary::Result &result) {
            // If A is requested and then B, the answer for A finds B noted here and is dropped.
            if (address != m_lutLoading)
                return; // the grade changed meanwhile
            m_lutLoading.clear();
            // The LUT is null when it could not be had. The grade is then cleared, and
            // chooseSource() goes back to the H.264 proxy.
            showGrade(result.lut);
            chooseSource();
        });
}

// A non-null LUT requires that the clip has a grade. The callers see to that: one has just checked
// it, and the load callback gets this far only while its address is still noted, which ends when
// the grade goes. The CDL is read from the clip now, so a CDL changed during loading is the one
// shown.
void ClipDetailModel::showGrade(std::shared_ptr<const colourlab::GradeLut> lut)
{
    std::optional<ShownGrade> next;
    if (lut)
        next = ShownGrade { m_clip.lastUpdatedColorCorrection->cdl,
            m_clip.lastUpdatedColorCorrection->lutURL, std::move(lut) };
    // LUTs are compared by pointer, not by content. The second half reads m_grade only when both
    // sides hold a value.
    const bool same = m_grade.has_value() == next.has_value()
        && (!next || (m_grade->cdl == next->cdl && m_grade->lut == next->lut));
    m_grade = std::move(next);
    if (!same)
        Q_EMIT gradeChanged();
}

void ClipDetailModel::follow(async::Stream<std::optional<ClipWithDetails>> record, ClipBasic item)
{
    m_record = record.listen(
        [this, item](const std::optional<ClipWithDetails> &clip) {
            setClip(clip ? *clip : placeholderClip(item));
        },
        [name = item.name](std::exception_ptr error) {
            clipDetailModelLog().warning(QStringLiteral("The record of ") + name + QStringLiteral(" failed: ")
                + async::describeError(error).text);
        });
}

void ClipDetailModel::chooseSource()
{
    const VideoSource next = chooseVideoSource(m_clip, m_waveformMode, gradeReady());
    // Kind and address are both compared. An unchanged choice leaves the running controller alone,
    // so a new rating or title does not interrupt playback.
    if (next == m_source)
        return;
    // A playing source is replaced where it was; a new proxy starts at the in point.
    if (m_controller && m_controller->value().initialised)
        m_resumePosition = m_controller->currentPosition();
    // The position is stored before the signal goes out, because startPosition is announced by
    // sourceChanged and is read for the next controller.
    m_source = next;
    Q_EMIT sourceChanged();
    // gradesApplied depends on the kind of source too, so it can change while the grade itself
    // stays the same.
    Q_EMIT gradeChanged();
}

void ClipDetailModel::setCurrentPage(int page)
{
    if (page == m_currentPage)
        return;
    const bool was = isCurrent();
    m_currentPage = page;
    if (was != isCurrent())
        Q_EMIT currentChanged();
    // Runs on any change of page, also from one foreign page to another, which pauses this page's
    // controller again.
    playIfOnScreen();
}

void ClipDetailModel::setIndex(int index)
{
    if (index == m_index)
        return;
    const bool was = isCurrent();
    m_index = index;
    // Emitted even if the page stays current or stays hidden, because the index property uses this
    // signal as well. Playback is touched only when being current has flipped.
    Q_EMIT currentChanged();
    if (was != isCurrent())
        playIfOnScreen();
}

void ClipDetailModel::attachController(QObject *controller)
{
    // The cast gives null for null and for an object of another type; both detach the present
    // controller.
    attach(qobject_cast<player::VideoController *>(controller));
}

void ClipDetailModel::attach(player::VideoController *controller)
{
    // Attaching the same controller twice must not seek it back to the start position.
    if (controller == m_controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    // Set before initialise(), which may report completion within the call; controllerChanged()
    // would otherwise ignore it.
    m_startPending = controller != nullptr;
    if (!controller)
        return;
    connect(
        controller, &player::VideoController::changed, this, &ClipDetailModel::controllerChanged);
    controller->setLooping(true);
    controller->initialise();
    // Covers a controller that was already initialised and sends no signal. If the start was
    // already made during initialise(), the cleared flag turns this call into nothing.
    controllerChanged();
}

void ClipDetailModel::controllerChanged()
{
    if (!m_controller || !m_startPending || !m_controller->value().initialised)
        return;
    // Cleared before seeking for two reasons: seekTo() may emit changed and enter this method
    // again, and playIfOnScreen() does nothing while a start is pending.
    m_startPending = false;
    m_controller->seekTo(startPosition());
    playIfOnScreen();
}

void ClipDetailModel::playIfOnScreen()
{
    if (!m_controller || m_startPending)
        return;
    if (isCurrent())
        m_controller->play();
    else
        m_controller->pause();
}

void ClipDetailModel::toggleWaveform()
{
    if (m_clip.waveform.isEmpty())
        return;
    // Read while the controller still belongs to the old source. Going from the proxy at 4.2 s to
    // the waveform and back continues from the position reached each time.
    m_resumePosition
        = m_controller ? m_controller->currentPosition() : std::chrono::milliseconds(0);
    m_waveformMode = !m_waveformMode;
    m_source = chooseVideoSource(m_clip, m_waveformMode, gradeReady());
    Q_EMIT sourceChanged();
    Q_EMIT gradeChanged();
}

void ClipDetailModel::updateRating(double value)
{
    if (!m_sources.clips)
        return;
    // 3.2 becomes 4 and 0 stays 0. The clip is not changed here: rating() shows the new value once
    // an updated record comes in through setClip().
    const qint64 stars = qint64(std::ceil(value));
    async::startDetached(
        storeRating(m_sources.clips, m_project.id, m_clip.name, stars, m_sources.messenger));
}

void ClipDetailModel::logView()
{
    if (!m_controller || !m_controller->value().playing || !isCurrent())
        return;
    const qint64 durationSeconds
        = std::chrono::duration_cast<std::chrono::seconds>(m_controller->value().duration).count();
    // Playback is recorded up to twice the clip's length in whole seconds. A clip of 10.9 s counts
    // as 10 s: ticks at 0, 5, 10 and 15 logged seconds write a record and the next finds 20 and
    // stops. A duration below one second gives a limit of 0 and no records.
    if (m_loggedSeconds >= 2 * durationSeconds)
        return;
    // Counted before the database is looked at, so the limit works the same without one.
    m_loggedSeconds += int(kViewInterval.count());
    if (!m_sources.database)
        return;
    const QString userId = m_sources.user ? m_sources.user().id : QString();
    QVariantMap view { { QStringLiteral("userId"), userId },
        { QStringLiteral("clipId"), m_clip.name },
        { QStringLiteral("startedAt"), m_viewStartedAt.toQDateTime() },
        { QStringLiteral("playedSeconds"), qint64(kViewInterval.count()) } };
    async::startDetached(writeView(m_sources.database, m_project.id, std::move(view)));
}

void ClipDetailModel::download()
{
    if (!hasPlayableProxy(m_clip))
        return;
    // The H.264 proxy is downloaded even while the log proxy or the waveform is playing.
    const QUrl address(m_clip.h264);
    const QString folder
        = m_sources.downloadsFolder ? m_sources.downloadsFolder() : downloadsFolder();
    async::startDetached(runDownload(address, folder, m_clip.name));
}

QCoro::Task<void> ClipDetailModel::runDownload(QUrl address, QString folder, QString clipName)
{
    // The page may be closed during the transfer. Everything used between the wait and the check
    // of this pointer is a local or the messenger, which has to outlive the download.
    QPointer<ClipDetailModel> self(this);
    authentication::ScaffoldMessenger &messenger
        = m_sources.messenger ? *m_sources.messenger : authentication::rootScaffoldMessengerKey();
    if (!m_network)
        m_network = m_sources.network ? m_sources.network : new QNetworkAccessManager(this);
    QPointer<QNetworkAccessManager> network(m_network);
    clipDetailModelLog().info(QStringLiteral("Downloading ") + loggable(address));
    messenger.showSnackBar(QStringLiteral("Downloading clip..."), kNoticeTime);
    // A counter and not a flag, because downloads can overlap: with two running, downloading()
    // stays true until the second has ended.
    ++m_downloads;
    Q_EMIT downloadingChanged();
    DownloadOutcome outcome;
    if (folder.isEmpty() || !QDir().mkpath(folder))
        outcome.error = QStringLiteral("No Downloads folder");
    else
        outcome = co_await downloadToFolder(*network, address, folder, clipName);
    messenger.hideCurrentSnackBar();
    switch (outcome.kind) {
    case DownloadOutcome::Kind::Saved:
        clipDetailModelLog().info(
            QStringLiteral("Downloaded ") + clipName + QStringLiteral(" to ") + outcome.path);
        messenger.showSnackBar(QStringLiteral("Download finished"), kNoticeTime);
        break;
    case DownloadOutcome::Kind::Refused:
        clipDetailModelLog().warning(QStringLiteral("Download of ") + clipName + QStringLiteral(" refused: HTTP ")
            + QString::number(outcome.status));
        messenger.showSnackBar(
            QStringLiteral("Download failed (HTTP %1)").arg(outcome.status), kNoticeTime);
        break;
    case DownloadOutcome::Kind::Failed:
        clipDetailModelLog().warning(QStringLiteral("Download of ") + clipName + QStringLiteral(" failed: ")
            + outcome.error);
        messenger.showSnackBar(QStringLiteral("Download failed: ") + outcome.error, kNoticeTime);
        break;
    }
    // The notices above are shown even if the page is gone, but the counter and the signals belong
    // to the model.
    if (!self)
        co_return;
    --m_downloads;
    Q_EMIT downloadingChanged();
    Q_EMIT downloadFinished(outcome.path);
}

QVariantList ClipDetailModel::speechSegments() const
{
    QVariantList list;
    // Parsed again on each read, so a malformed text is logged each time too.
    for (const auto &[start, end] : parseSpeechSegments(m_clip.speechSegments))
        list.append(QVariant(QVariantList { start, end }));
    return list;
}

QVariantList ClipDetailModel::metadataRows() const
{
    const std::shared_ptr<l10n::S> texts = l10n::S::current();
    return texts ? metadataRowsToVariant(clipMetadataRows(m_clip, *texts)) : QVariantList();
}

int ClipDetailModel::rating() const
{
    // The imported rating counts only while the record has none of its own. A stored 0 is a value
    // and hides it.
    return int(m_clip.rating.value_or(m_clip.ratingImported));
}

QUrl ClipDetailModel::source() const
{
    if (!hasPlayer())
        return QUrl();
    return QUrl(m_source.address);
}

std::chrono::milliseconds ClipDetailModel::startPosition() const
{
    // Once a switch has stored a position, it replaces the in point for the rest of the model's
    // life.
    if (m_resumePosition)
        return *m_resumePosition;
    // Cut to whole milliseconds: 1.2345 s becomes 1234 ms.
    return std::chrono::milliseconds(qint64(m_clip.inPoint * 1000.0));
}

bool ClipDetailModel::pictureUntilFirstFrame() const
{
    return !m_resumePosition && (!m_clip.still.isEmpty() || !m_clip.thumb.isEmpty());
}

double ClipDetailModel::aspectRatio() const
{
    return m_waveformMode ? kWaveformAspectRatio : m_project.aspectRatio;
}

bool ClipDetailModel::waveformAvailable() const
{
    return may(users::Permission::advancedVideoOptions) && !m_clip.waveform.isEmpty();
}

bool ClipDetailModel::watermarkShown() const
{
    return player::watermarkShown(m_project);
}

namespace
{

QVector3D vector(const colourlab::RGB &rgb)
{
    return QVector3D(float(rgb.r), float(rgb.g), float(rgb.b));
}

QVector3D vector(const std::array<float, 3> &rgb)
{
    return QVector3D(rgb[0], rgb[1], rgb[2]);
}

} // namespace

QVector3D ClipDetailModel::gradeSlope() const
{
    // Without a grade, slope 1, offset 0 and power 1 (with saturation 1) leave a colour as it is:
    // 0.5 * 1 + 0 to the power of 1 is 0.5.
    return m_grade ? vector(m_grade->cdl.slope) : QVector3D(1, 1, 1);
}

QVector3D ClipDetailModel::gradeOffset() const
{
    return m_grade ? vector(m_grade->cdl.offset) : QVector3D(0, 0, 0);
}

QVector3D ClipDetailModel::gradePower() const
{
    return m_grade ? vector(m_grade->cdl.power) : QVector3D(1, 1, 1);
}

QVector3D ClipDetailModel::gradeDomainMin() const
{
    // A held grade has a LUT, since showGrade() stores none without one; the pointer needs no
    // check of its own.
    return m_grade ? vector(m_grade->lut->domainMin()) : QVector3D(0, 0, 0);
}

QVector3D ClipDetailModel::gradeDomainMax() const
{
    return m_grade ? vector(m_grade->lut->domainMax()) : QVector3D(1, 1, 1);
}

QString ClipDetailModel::watermarkText() const
{
    return m_sources.user ? m_sources.user().email : QString();
}

} // namespace kestrane::browser
