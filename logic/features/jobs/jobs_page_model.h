#pragma once
// The face of the jobs screen: the rows of the list (the upload line first, then the project's
// jobs, newest first), their day headers, the read-jobs switch and the way back home.

#include "features/jobs/jobs_cubit.h"
#include "features/navigation/navigator.h"
#include "features/transfer/transfer_figures.h"
#include "utils/qml/keyed_list_model.h"

#include <QColor>
#include <QPointer>

#include <optional>

namespace kestrane::jobs
{

// The badge colour of a job's state.
QColor jobStateColour(const JobInfo &job);
// The Material icon glyph of a type, and its tooltip text.
QString jobTypeGlyph(JobType type);
QString jobTypeTooltip(JobType type);
// The line under a job's name (times in local time, "Hm").
QString jobSubtitle(const JobInfo &job, const QString &totalSpeed, const QString &localeName);
// The first row: stopped under one second remaining, else uploading.
JobInfo uploadLine(std::chrono::milliseconds timeRemaining, const utils::DateTime &now);
// Whether row i shows its own day header while row current is at the top; sameHeader(a, b)
// tells whether two rows stand under one header.
bool showsHeader(int i, int current, int count, const std::function<bool(int, int)> &sameHeader);

// A new list of jobs is applied as the precise row changes (matched by job id), so that the
// list keeps its scroll position while jobs come and go.
class JobsPageModel : public utils::KeyedListModel
{
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool showRead READ showRead NOTIFY changed)
    Q_PROPERTY(QString readToggleTooltip READ readToggleTooltip NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        SubtitleRole,
        BadgeColourRole,
        GlyphRole,
        TypeTextRole,
        ShowProgressRole, // a started job below 1 that is not an upload
        ProgressRole,
        HeaderRole, // the day, "MMMd"; empty when the date cannot be written
    };
    Q_ENUM(Role)

    struct Sources {
        QPointer<JobsCubit> cubit;
        QPointer<transfer::TransferFigures> uploads; // none: uploads stopped
        QString localeName; // empty: the system's
        std::function<utils::DateTime()> now; // empty: the wall clock
        std::shared_ptr<navigation::INavigator> navigator;
    };

    explicit JobsPageModel(Sources sources, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loaded() const;
    bool showRead() const;
    QString readToggleTooltip() const;
    QString title() const;

    Q_INVOKABLE void toggleShowRead();
    // Back to the home page.
    Q_INVOKABLE void close();
    Q_INVOKABLE bool showsHeader(int row, int currentIndex) const;
    Q_INVOKABLE QString header(int row) const;

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    bool sameDay(int a, int b) const;
    QString locale() const;

    Sources m_sources;
    QList<JobInfo> m_rows;
};

} // namespace kestrane::jobs
