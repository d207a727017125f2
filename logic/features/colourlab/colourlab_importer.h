#pragma once
// Attaches colour grades exported into the grading application's export folder to the current
// project's clips: for every exported clip that the project has, the clip's LUT file goes to the
// object store and the grade (CDL values and LUT address) into the clip's document as
// "lastUpdatedColorCorrection".
//
// The export folder (the setting "colourlab.exportFolder", "/tmp") is shared by every local user:
// only regular files of the signed-in user's own are read, and a LUT only when the export names
// it, it is a LUT file and below the size limit.

#include "async/clock.h"
#include "async/stream.h"
#include "change_notifiers/current_project.h"
#include "features/colourlab/color_correction.h"
#include "features/colourlab/lut_store.h"
#include "files/folder_watcher.h"
#include "repositories/clips_repository.h"

#include <QHash>
#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrane::colourlab
{

class ColourlabImporter : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kClipsQuietPeriod { 10 };
    static constexpr qint64 kMaxExportBytes = 16 * 1024 * 1024;
    static constexpr qint64 kMaxLutBytes = 64 * 1024 * 1024;

    struct Options {
        QString exportFolder = QStringLiteral("/tmp");
        // The public address base of the LUT files ("<base>/projects/<id>/LUTs/<file name>").
        QString lutAddressBase;
        // Whether the importer works on this platform (the desktop build).
        bool enabled = true;
        async::Clock *clock = nullptr; // none: the default clock
        // None: the system's watcher.
        std::shared_ptr<files::FolderWatcher> watcher;
        // None: the object store of the default cloud app, made at the first upload.
        std::shared_ptr<ILutStore> lutStore;

        // "colourlab.exportFolder" ("/tmp") and "colourlab.lutAddressBase".
        static Options fromSettings();
    };

    ColourlabImporter(change_notifiers::CurrentProject &currentProject,
        repositories::IClipsRepository &clips, Options options = Options::fromSettings());
    ~ColourlabImporter() override;

    // Cancels the clip list and the folder watch.
    void dispose();

    // What the importer follows, for its tests.
    bool watching() const { return m_folderSubscription.isActive(); }
    bool followingClips() const { return m_clipSubscription.isActive(); }

    // Reads one export and imports its entries; completes when every entry is done.
    QCoro::Task<void> importJson(QString path);

    // The clip name of an entry's "File Name": the base name without its extension.
    static QString clipName(const QString &fileName);
    // The grade of an entry: the first current one of "Colourlab Ai", else the entry itself when
    // it holds "CDL"; none otherwise.
    static std::optional<QJsonObject> gradeOf(const QJsonObject &entry);
    // Whether the path names a LUT file by its extension (.cube, .3dl, ...; any case).
    static bool isLutFile(const QString &path);

private:
    void onProject();
    void runWatcher();
    void onFolderEvent(const files::FolderEvent &event);
    QCoro::Task<void> importEntry(QJsonObject entry, QString projectId, utils::DateTime changedOn);
    // The LUT fields of the grade: filled when the LUT is stored (or was, with this content, for
    // this project); empty otherwise (logged).
    QCoro::Task<std::pair<QString, QString>> uploadLut(QString projectId, QString lutPath);
    ILutStore &lutStore();

    change_notifiers::CurrentProject &m_currentProject;
    repositories::IClipsRepository &m_clips;
    Options m_options;
    QString m_lastProjectId;
    // The latest clip names and the project they belong to.
    std::optional<QSet<QString>> m_clipNames;
    QString m_clipsProjectId;
    // Per export read whole: its change time then.
    QHash<QString, qint64> m_importedChanges;
    // Per project id and LUT path: the SHA-256 of the content stored.
    QHash<QString, QByteArray> m_uploadedLuts;
    async::Subscription m_clipSubscription;
    async::Subscription m_folderSubscription;
    QMetaObject::Connection m_projectConnection;
    bool m_disposed = false;
};

} // namespace kestrane::colourlab
