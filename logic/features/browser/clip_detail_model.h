#pragma once
// The state of one page of the clip detail pager: which video plays and from where it starts,
// playing only while its page is the current one, a viewing record for every 5 s of playback,
// the rating, what the signed-in user may see and do, and the watermark.
//
// The face (ClipDetail.qml) makes the playback controller for the source chosen here and hands
// it in with attachController(); a new source (the waveform switch, a changed record) makes it
// build a new controller. Tests hand in a fake controller, so nothing is decoded.
//
// A clip with a log proxy and a grade plays the log proxy through the grade stage
// (player/GradeStage.qml) once the grade's LUT is there, and its H.264 proxy while the LUT loads,
// when it cannot be had, and where the window cannot run the stage (the software renderer).

#include "async/clock.h"
#include "async/stream.h"
#include "features/browser/clip_with_details.h"
#include "features/colourlab/lut_library.h"
#include "features/player/video_controller.h"
#include "features/projects/project.h"
#include "features/users/user_info.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVector3D>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace kestrane::state
{
class ChangeNotifier;
}
namespace kestrane::repositories
{
class IClipsRepository;
class IDatabaseRepository;
} // namespace kestrane::repositories

namespace kestrane::authentication
{
class ScaffoldMessenger;
}

class QNetworkAccessManager;

namespace kestrane::browser
{

// The H.264 address of a record that stands in for a clip whose full record has not arrived.
inline const QString kPlaceholderProxy = QStringLiteral("x");

// The stand-in for a list item until its full record arrives.
ClipWithDetails placeholderClip(const ClipBasic &item);
// The record has a proxy to play: an H.264 address, neither empty nor the placeholder's.
bool hasPlayableProxy(const ClipWithDetails &clip);

enum class VideoSourceKind { H264, Log, Waveform };

struct VideoSource {
    VideoSourceKind kind = VideoSourceKind::H264;
    QString address;
    bool operator==(const VideoSource &) const = default;
};

// The video to play. gradesApplied: the clip's grade can be laid over its log proxy now; where it
// cannot, a graded clip plays its H.264 proxy instead of the ungraded log picture.
VideoSource chooseVideoSource(const ClipWithDetails &clip, bool waveformMode, bool gradesApplied);

// "scene - shot - take" of the non-empty ones, or the clip's name when the scene is empty or
// "?"; the subtitle is the name where the title is not.
QString clipTitle(const ClipWithDetails &clip);
QString clipSubtitle(const ClipWithDetails &clip);

// Speech segments "start|end" in seconds; a text that is not two numbers is logged and skipped.
QList<std::pair<double, double>> parseSpeechSegments(const QStringList &texts);

class ClipDetailModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The clip detail pager makes one per page")
    // The page's row in the pager's list; it follows the clip when a new list moves it.
    Q_PROPERTY(int index READ index NOTIFY currentChanged)
    Q_PROPERTY(bool current READ isCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString name READ name NOTIFY clipChanged)
    Q_PROPERTY(QString title READ title NOTIFY clipChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY clipChanged)
    Q_PROPERTY(QString still READ still NOTIFY clipChanged)
    Q_PROPERTY(QString thumb READ thumb NOTIFY clipChanged)
    Q_PROPERTY(QString timecode READ timecode NOTIFY clipChanged)
    Q_PROPERTY(double fps READ fps NOTIFY clipChanged)
    Q_PROPERTY(QVariantList speechSegments READ speechSegments NOTIFY clipChanged)
    Q_PROPERTY(int rating READ rating NOTIFY clipChanged)
    // The metadata panel's rows: {label, value} maps.
    Q_PROPERTY(QVariantList metadataRows READ metadataRows NOTIFY metadataRowsChanged)
    // The record is a real one (not the stand-in) and has no proxy: "Video not available".
    Q_PROPERTY(bool videoNotAvailable READ videoNotAvailable NOTIFY clipChanged)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY clipChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    Q_PROPERTY(qint64 startPosition READ startPositionMs NOTIFY sourceChanged)
    // The still (or thumbnail) is shown until the first frame; not after a switch of source.
    Q_PROPERTY(bool pictureUntilFirstFrame READ pictureUntilFirstFrame NOTIFY sourceChanged)
    Q_PROPERTY(bool waveformMode READ waveformMode NOTIFY sourceChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY sourceChanged)
    Q_PROPERTY(double projectAspectRatio READ projectAspectRatio NOTIFY projectChanged)
    Q_PROPERTY(bool waveformAvailable READ waveformAvailable NOTIFY projectChanged)
    Q_PROPERTY(bool canRate READ canRate NOTIFY projectChanged)
    Q_PROPERTY(bool showMetadata READ showMetadata NOTIFY projectChanged)
    Q_PROPERTY(bool showComments READ showComments NOTIFY projectChanged)
    Q_PROPERTY(bool showDownload READ showDownload NOTIFY projectChanged)
    // There is a proxy address to download (not while the record is missing).
    Q_PROPERTY(bool downloadAvailable READ hasPlayer NOTIFY clipChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(bool watermarkShown READ watermarkShown NOTIFY projectChanged)
    Q_PROPERTY(QString watermarkText READ watermarkText NOTIFY projectChanged)
    // The log proxy plays under its grade: the grade stage's settings below apply (not to the
    // waveform video).
    Q_PROPERTY(bool gradesApplied READ gradesApplied NOTIFY gradeChanged)
    Q_PROPERTY(QVector3D gradeSlope READ gradeSlope NOTIFY gradeChanged)
    Q_PROPERTY(QVector3D gradeOffset READ gradeOffset NOTIFY gradeChanged)
    Q_PROPERTY(QVector3D gradePower READ gradePower NOTIFY gradeChanged)
    Q_PROPERTY(double gradeSaturation READ gradeSaturation NOTIFY gradeChanged)
    // The grade's LUT as GradeStage takes it: its published id, size and input range.
    Q_PROPERTY(QString gradeLutId READ gradeLutId NOTIFY gradeChanged)
    Q_PROPERTY(int gradeLutSize READ gradeLutSize NOTIFY gradeChanged)
    Q_PROPERTY(QVector3D gradeDomainMin READ gradeDomainMin NOTIFY gradeChanged)
    Q_PROPERTY(QVector3D gradeDomainMax READ gradeDomainMax NOTIFY gradeChanged)

public:
    static constexpr std::chrono::seconds kViewInterval { 5 };

    struct Sources {
        // The current project, read again whenever `projectChanges` notifies.
        std::function<projects::Project()> project;
        state::ChangeNotifier *projectChanges = nullptr;
        std::function<users::UserInfo()> user;
        repositories::IDatabaseRepository *database = nullptr;
        repositories::IClipsRepository *clips = nullptr;
        async::Clock *clock = nullptr; // null: the default clock
        std::function<utils::DateTime()> nowUtc; // null: the clock's time
        // The window runs the grade stage, and the LUTs come from `luts` (the grades do not
        // apply without either).
        bool gradeStage = false;
        colourlab::LutLibrary *luts = nullptr;
        // The download's plain client (one of the model's own when null), its folder (the
        // platform's Downloads folder when null) and its notices (the application's when null).
        QNetworkAccessManager *network = nullptr;
        std::function<QString()> downloadsFolder;
        authentication::ScaffoldMessenger *messenger = nullptr;
    };

    ClipDetailModel(Sources sources, int index, ClipWithDetails clip, QObject *parent = nullptr);
    ~ClipDetailModel() override;

    // A new record from the pager (or the stand-in again); a change of the grade or of the
    // addresses chooses the source again.
    void setClip(ClipWithDetails clip);
    // Follows the clip's full record; while there is none, the stand-in of the list item.
    void follow(async::Stream<std::optional<ClipWithDetails>> record, ClipBasic item);
    const ClipWithDetails &clip() const { return m_clip; }
    void setCurrentPage(int page);
    void setIndex(int index);

    // The face's controller for the present source: looped, initialised, started at the start
    // position once initialised, playing while the page is current.
    Q_INVOKABLE void attachController(QObject *controller);
    void attach(player::VideoController *controller);
    player::VideoController *controller() const { return m_controller; }

    Q_INVOKABLE void toggleWaveform();
    // Stores the value rounded up; 0 clears the rating.
    Q_INVOKABLE void updateRating(double value);
    // Saves the H.264 proxy into the Downloads folder, with notices; nothing without an address.
    Q_INVOKABLE void download();
    bool downloading() const { return m_downloads > 0; }

    int index() const { return m_index; }
    bool isCurrent() const { return m_index == m_currentPage; }
    QString name() const { return m_clip.name; }
    QString title() const { return clipTitle(m_clip); }
    QString subtitle() const { return clipSubtitle(m_clip); }
    QString still() const { return m_clip.still; }
    QString thumb() const { return m_clip.thumb; }
    QString timecode() const { return m_clip.timecode; }
    double fps() const { return m_clip.fps; }
    QVariantList speechSegments() const;
    int rating() const;
    QVariantList metadataRows() const;
    bool videoNotAvailable() const { return m_clip.h264.isEmpty(); }
    bool hasPlayer() const { return hasPlayableProxy(m_clip); }
    VideoSource videoSource() const { return m_source; }
    QUrl source() const;
    std::chrono::milliseconds startPosition() const;
    qint64 startPositionMs() const { return startPosition().count(); }
    bool pictureUntilFirstFrame() const;
    bool waveformMode() const { return m_waveformMode; }
    double aspectRatio() const;
    double projectAspectRatio() const { return m_project.aspectRatio; }
    bool waveformAvailable() const;
    bool canRate() const { return may(users::Permission::comments); }
    bool showMetadata() const { return may(users::Permission::metadata); }
    bool showComments() const { return may(users::Permission::comments); }
    bool showDownload() const { return may(users::Permission::download); }
    bool watermarkShown() const;
    QString watermarkText() const;
    int loggedSeconds() const { return m_loggedSeconds; }
    // The clip's grade can be shown: its LUT is loaded.
    bool gradeReady() const { return m_grade.has_value(); }
    // ... and the source shown is the log proxy it grades.
    bool gradesApplied() const { return gradeReady() && m_source.kind == VideoSourceKind::Log; }
    QVector3D gradeSlope() const;
    QVector3D gradeOffset() const;
    QVector3D gradePower() const;
    double gradeSaturation() const { return m_grade ? m_grade->cdl.saturation : 1.0; }
    QString gradeLutId() const { return m_grade ? m_grade->lut->imageId() : QString(); }
    int gradeLutSize() const { return m_grade ? m_grade->lut->size() : 0; }
    QVector3D gradeDomainMin() const;
    QVector3D gradeDomainMax() const;

Q_SIGNALS:
    void currentChanged();
    void clipChanged();
    // The clip changed, or the texts' locale did.
    void metadataRowsChanged();
    void sourceChanged();
    void projectChanged();
    void downloadingChanged();
    // The grade shown over the log proxy, or that none is shown any more.
    void gradeChanged();
    // A download ended: the file written, or empty after a failure.
    void downloadFinished(const QString &path);

private:
    bool may(users::Permission permission) const
    {
        return m_project.permissions.contains(permission);
    }
    void readProject();
    void chooseSource();
    // Hands the clip's grade (CDL and LUT) to the stage: once the LUT is loaded; again after
    // every change of the grade.
    void updateControllerLuts();
    void showGrade(std::shared_ptr<const colourlab::GradeLut> lut);
    void controllerChanged();
    void playIfOnScreen();
    void logView();
    QCoro::Task<void> runDownload(QUrl address, QString folder, QString clipName);

    Sources m_sources;
    int m_index;
    int m_currentPage = -1;
    ClipWithDetails m_clip;
    projects::Project m_project = projects::Project::empty();
    VideoSource m_source;
    bool m_waveformMode = false;
    std::optional<std::chrono::milliseconds> m_resumePosition;
    QPointer<player::VideoController> m_controller;
    bool m_startPending = false;
    int m_loggedSeconds = 0;
    utils::DateTime m_viewStartedAt;
    async::TimerHandle m_viewTimer;
    async::Subscription m_record;
    // The grade the stage shows: the clip's CDL with the LUT loaded for its address.
    struct ShownGrade {
        colourlab::CDL cdl;
        QString lutAddress;
        std::shared_ptr<const colourlab::GradeLut> lut;
    };
    std::optional<ShownGrade> m_grade;
    // The LUT address being loaded for the stage (empty: none).
    QString m_lutLoading;
    QNetworkAccessManager *m_network = nullptr;
    int m_downloads = 0;
};

} // namespace kestrane::browser
