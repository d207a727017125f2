/*
 * Turns the jobs state and the upload figures into list rows and the texts, colours and glyphs
 * drawn for them. A state change of the cubit or a change of the upload figures leads to
 * rebuild(), which puts the upload line ahead of the loaded jobs and syncs m_rows to that list.
 * data() then derives each role from the stored record on request through the free functions, so a
 * record holds raw values and no formatted text. Until the cubit's state is Loaded the model has
 * no rows, not even the upload line.
 */
#include "features/jobs/jobs_page_model.h"

#include "generated/l10n/app_localization_delegate.h"
#include "generated/l10n/l10n.h"
#include "intl/date_format.h"
#include "intl/message_lookup.h"
#include "utils/short_duration.h"

#include <QDate>

#include <cmath>

namespace kestrane::jobs
{
namespace
{

using namespace std::chrono_literals;

// Rounds to the nearest whole percent: 0.456 gives 45.6 and so "46%". Values outside 0 to 1 are
// not clamped.
QString percent(double progress)
{
    return QString::number(qRound64(progress * 100.0)) + QLatin1Char('%');
}

// Hours and minutes in the given locale; when the locale formatter yields nothing, the local time
// is written as plain "HH:mm", so the result is still a time.
QString timeOf(const utils::DateTime &date, const QString &localeName)
{
    if (auto text = intl::formatSkeleton(date.millisecondsSinceEpoch(), QStringLiteral("Hm"), localeName))
        return *text;
    return date.toLocal().toQDateTime().time().toString(QStringLiteral("HH:mm"));
}

// The date is taken after the conversion to local time, because a job created shortly before
// midnight UTC can belong to another day for the user.
QDate localDay(const JobInfo &job)
{
    return job.creationDate.toLocal().toQDateTime().date();
}

} // namespace

QColor jobStateColour(const JobInfo &job)
{
    using namespace job_states;
    static const QColor lightBlue(0x03, 0xa9, 0xf4);
    static const QColor blue(0x21, 0x96, 0xf3);
    static const QColor green(0x4c, 0xaf, 0x50);
    static const QColor red(0xf4, 0x43, 0x36);
    static const QColor grey(0x9e, 0x9e, 0x9e);
    static const QColor orange(0xff, 0x98, 0x00);
    // Without a state the progress decides: none is orange, exactly 1.0 is green, 0.5 is blue and
    // 0 is light blue. Once a state is present, progress no longer matters.
    if (!job.stateidentifier) {
        if (!job.progress)
            return orange;
        if (*job.progress == 1.0)
            return green;
        return *job.progress > 0 ? blue : lightBlue;
    }
    const QString &state = *job.stateidentifier;
    if (state == kScheduled)
        return lightBlue;
    if (state == kStarted)
        return blue;
    if (state == kFinishedSuccessfully)
        return green;
    if (state == kFinishedUnsuccessfully)
        return red;
    if (state == kAborted)
        return grey;
    // A state string that matches none of the constants ends here, with the same colour as a job
    // that has neither state nor progress.
    return orange;
}

QString jobTypeGlyph(JobType type)
{
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added type; Unknown leaves the switch for the fallback below.
    switch (type) {
    case JobType::OffloadJob:
        return QStringLiteral("\ue2c4"); // download
    case JobType::CopyJob:
        return QStringLiteral("\ue14d"); // copy
    case JobType::RenderJob:
        return QStringLiteral("\ue3ad"); // broken image
    case JobType::UploadJob:
        return QStringLiteral("\ue2c3"); // cloud upload
    case JobType::RelinkJob:
        return QStringLiteral("\ue157"); // link
    case JobType::VerifyJob:
        return QStringLiteral("\uef76"); // verified seal
    case JobType::Unknown:
        break;
    }
    return QStringLiteral("\ue887"); // question mark in a circle
}

QString jobTypeTooltip(JobType type)
{
    const auto s = l10n::AppLocalizationDelegate::currentOrSystemTexts();
    switch (type) {
    case JobType::OffloadJob:
        return s->jobs_offload_job();
    case JobType::CopyJob:
        return s->jobs_copy_job();
    case JobType::RenderJob:
        return s->jobs_render_job();
    case JobType::UploadJob:
        return s->jobs_upload_job();
    case JobType::RelinkJob:
        return s->jobs_relink_job();
    case JobType::VerifyJob:
        return s->job_verify_job();
    case JobType::Unknown:
        break;
    }
    return s->jobs_unknown_job_type();
}

// The order of the branches matters: an upload line also carries the started or finished state, so
// it must be caught by its type first. A job that fits no branch, such as a scheduled one with
// progress 0.0, shows its creation time alone.
QString jobSubtitle(const JobInfo &job, const QString &totalSpeed, const QString &localeName)
{
    if (job.type == JobType::UploadJob) {
        const qint64 seconds = job.remainingSeconds.value_or(0);
        // A stopped upload has zero whole seconds left and so gets an empty line, without the
        // speed.
        if (seconds <= 0)
            return QString();
        return utils::shortDuration(std::chrono::seconds(seconds)) + QStringLiteral(" | ")
            + totalSpeed;
    }
    const QString created = timeOf(job.creationDate, localeName);
    // A job without a state compares unequal here and falls through. The number of seconds wins
    // over the ready-made remaining text; missing progress reads as 0%. Progress 0.456 at 15:02
    // starts the line with "15:02 | 46% | ".
    if (job.stateidentifier == job_states::kStarted) {
        const QString remaining = job.remainingSeconds
            ? utils::shortDuration(std::chrono::seconds(*job.remainingSeconds))
            : job.remaining.value_or(QString());
        return created + QStringLiteral(" | ") + percent(job.progress.value_or(0.0))
            + QStringLiteral(" | ") + remaining;
    }
    if (job.stateidentifier && job_states::isFinal(*job.stateidentifier)) {
        // An ended job without a finish time shows its creation time.
        const QString finished = timeOf(job.finishDate.value_or(job.creationDate), localeName);
        return job.progress ? finished + QStringLiteral(" | ") + percent(*job.progress) : finished;
    }
    if (!job.stateidentifier && job.progress)
        return created + QStringLiteral(" | ") + percent(*job.progress);
    return created;
}

JobInfo uploadLine(std::chrono::milliseconds timeRemaining, const utils::DateTime &now)
{
    // The limit of one second matches the whole seconds stored below: 999 ms is stopped and stores
    // 0, while 1500 ms is running and stores 1.
    const bool stopped = timeRemaining < 1s;
    JobInfo job;
    job.id = QString();
    job.name = stopped ? QStringLiteral("Upload stopped") : QStringLiteral("Uploading..");
    job.remainingSeconds = std::chrono::duration_cast<std::chrono::seconds>(timeRemaining).count();
    job.type = JobType::UploadJob;
    // The line borrows the job states, so jobStateColour() paints it blue while uploading and
    // green when stopped.
    job.stateidentifier = QString(stopped ? job_states::kFinishedSuccessfully : job_states::kStarted);
    job.progress = 0.0;
    job.creationDate = now;
    job.finishDate = now;
    return job;
}

// Away from the current row, a header appears where a row's group differs from the one before. The
// current row instead looks ahead and shows its header only when the next row starts another
// group. With rows 0 to 2 on May 3, rows 3 and 4 on May 2 and row 0 current, row 3 shows a header
// and row 4 does not.
bool showsHeader(int i, int current, int count, const std::function<bool(int, int)> &sameHeader)
{
    if (i < 0)
        return true;
    if (i == 0 && current < 0)
        return true;
    if (i != 0 && i != current && !sameHeader(i - 1, i))
        return true;
    // This must come before the last line, which asks about row i + 1; the last row has none.
    if (i == count - 1)
        return false;
    return i == current && !sameHeader(i, i + 1);
}

JobsPageModel::JobsPageModel(Sources sources, QObject *parent)
    : utils::KeyedListModel(parent)
    , m_sources(std::move(sources))
{
    if (m_sources.cubit)
        connect(m_sources.cubit, &state::CubitBase::stateChanged, this, &JobsPageModel::rebuild);
    if (m_sources.uploads)
        connect(m_sources.uploads, &transfer::TransferFigures::changed, this, &JobsPageModel::rebuild);
    // The signals report later changes only, so a state that is already loaded has to be read
    // here.
    rebuild();
}

void JobsPageModel::rebuild()
{
    QList<JobInfo> rows;
    // When the state is not Loaded, rows stays empty and the sync removes whatever was listed, the
    // upload line included.
    if (loaded()) {
        const utils::DateTime now = m_sources.now ? m_sources.now() : utils::DateTime::now();
        rows.append(uploadLine(
            m_sources.uploads ? std::chrono::milliseconds(m_sources.uploads->timeRemaining())
                              : std::chrono::milliseconds(0),
            now));
        rows.append(m_sources.cubit->state().as<JobsState::Loaded>()->jobs);
    }
    // Has to be read before the sync alters m_rows. An upload line that was only just inserted
    // needs no extra change signal.
    const bool hadUploadLine = !m_rows.isEmpty();
    // The upload line has no document id; every job read from the cloud has one.
    syncRows(m_rows, rows, [](const JobInfo &job) {
        return job.id ? QStringLiteral("job:") + *job.id : QString();
    });
    // The upload line's subtitle also shows the total speed, which its record does not hold.
    if (hadUploadLine && !m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(0), { SubtitleRole });
    // Sent last, so that whoever reads the properties on this signal finds the new rows. It is
    // sent even when no row differs, since showRead may have changed alone.
    Q_EMIT changed();
}

int JobsPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant JobsPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const JobInfo &job = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return job.name.value_or(QString());
    case SubtitleRole:
        return jobSubtitle(
            job, m_sources.uploads ? m_sources.uploads->totalSpeed() : QString(), locale());
    case BadgeColourRole:
        return jobStateColour(job);
    case GlyphRole:
        return jobTypeGlyph(job.type);
    case TypeTextRole:
        return jobTypeTooltip(job.type);
    // The upload line is in the started state while it runs, hence the explicit exclusion by type.
    case ShowProgressRole:
        return job.stateidentifier == job_states::kStarted && job.progress.value_or(0.0) < 1.0
            && job.type != JobType::UploadJob;
    case ProgressRole:
        return job.progress.value_or(0.0);
    case HeaderRole:
        return header(index.row());
    }
    return {};
}

QHash<int, QByteArray> JobsPageModel::roleNames() const
{
    return { { NameRole, "name" }, { SubtitleRole, "subtitle" }, { BadgeColourRole, "badgeColour" },
        { GlyphRole, "glyph" }, { TypeTextRole, "typeText" }, { ShowProgressRole, "showProgress" },
        { ProgressRole, "progress" }, { HeaderRole, "header" } };
}

bool JobsPageModel::loaded() const
{
    return m_sources.cubit && m_sources.cubit->state().is<JobsState::Loaded>();
}

bool JobsPageModel::showRead() const
{
    return loaded() && m_sources.cubit->state().as<JobsState::Loaded>()->showRead;
}

QString JobsPageModel::readToggleTooltip() const
{
    const auto s = l10n::AppLocalizationDelegate::currentOrSystemTexts();
    return showRead() ? s->jobs_hide_read_jobs() : s->jobs_show_read_jobs();
}

QString JobsPageModel::title() const
{
    return l10n::AppLocalizationDelegate::currentOrSystemTexts()->jobs_title();
}

// Changes nothing in the model itself; the new value arrives through the cubit's next state and
// rebuild().
void JobsPageModel::toggleShowRead()
{
    if (m_sources.cubit)
        m_sources.cubit->toggleShowRead();
}

void JobsPageModel::close()
{
    if (m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("home"));
}

// Rows out of range count as different days, so callers may pass a neighbour's index unchecked.
bool JobsPageModel::sameDay(int a, int b) const
{
    if (a < 0 || b < 0 || a >= m_rows.size() || b >= m_rows.size())
        return false;
    return localDay(m_rows.at(a)) == localDay(m_rows.at(b));
}

bool JobsPageModel::showsHeader(int row, int currentIndex) const
{
    return jobs::showsHeader(row, currentIndex, int(m_rows.size()),
        [this](int a, int b) { return sameDay(a, b); });
}

// Gives the text for any valid row, whether or not showsHeader() lets that row display it.
QString JobsPageModel::header(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    const utils::DateTime date = m_rows.at(std::max(row, 0)).creationDate;
    return intl::formatSkeleton(date.millisecondsSinceEpoch(), QStringLiteral("MMMd"), locale())
        .value_or(QString());
}

QString JobsPageModel::locale() const
{
    return m_sources.localeName.isEmpty() ? intl::currentLocale() : m_sources.localeName;
}

} // namespace kestrane::jobs
