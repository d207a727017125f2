/*
 * Watches the export folder while a project is open and writes the current grade of each exported
 * clip into that clip's document. A project change starts a listener for the project's clip names;
 * each list of names restarts the folder watch, whose events lead through importJson() to one
 * importEntry() per clip and from there to uploadLut(). The names are stored together with the id
 * of their project, and an entry is written only while that id, the id noted when its file was
 * read and the current project agree. The coroutines can outlive the importer, so they check for
 * it after waiting.
 */
#include "features/colourlab/colourlab_importer.h"

#include "app/placeholder.h"
#include "app/target_platform.h"
#include "async/error_text.h"
#include "async/tasks.h"
#include "config/settings.h"
#include "features/colourlab/own_file.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/core/firebase_app.h"
#include "firebase/storage/firebase_storage.h"
#include "logging/logger.h"
#include "utils/loggers.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

#include <vector>

namespace kestrane::colourlab
{
namespace
{

logging::Logger &colourlabImporterLog()
{
    return utils::logger(utils::kColourlabImporterLogger);
}

// Joins project and path, so a LUT already uploaded for one project is uploaded again for another,
// where it has a different address.
QString projectKey(const QString &projectId, const QString &lutPath)
{
    return projectId + QLatin1Char('\n') + lutPath;
}

} // namespace

ColourlabImporter::Options ColourlabImporter::Options::fromSettings()
{
    Options o;
    o.enabled = app::isMacOS();
    o.exportFolder = config::setting(QStringLiteral("colourlab.exportFolder"), o.exportFolder);
    const QString bucket = firebase::FirebaseApp::defaultApp().options().storageBucket;
    o.lutAddressBase = config::setting(QStringLiteral("colourlab.lutAddressBase"),
        QStringLiteral("https://storage.googleapis.com/") + bucket);
    return o;
}

ColourlabImporter::ColourlabImporter(change_notifiers::CurrentProject &currentProject,
    repositories::IClipsRepository &clips, Options options)
    : m_currentProject(currentProject)
    , m_clips(clips)
    , m_options(std::move(options))
{
    // A disabled importer connects to nothing, so its other methods are never set off by a project
    // change.
    if (!m_options.enabled)
        return;
    m_projectConnection = connect(&m_currentProject, &state::ChangeNotifier::changed, this,
        &ColourlabImporter::onProject);
    // A project that is already open sends no change, so it is picked up here.
    onProject();
}

ColourlabImporter::~ColourlabImporter()
{
    disconnect(m_projectConnection);
}

void ColourlabImporter::dispose()
{
    if (m_disposed)
        return;
    // Imports still waiting for an upload look at this flag and stop before they write.
    m_disposed = true;
    disconnect(m_projectConnection);
    m_clipSubscription.cancel();
    m_folderSubscription.cancel();
    app::lifecycleTrace().append(QStringLiteral("ColourlabImporter.dispose"));
}

void ColourlabImporter::onProject()
{
    if (m_disposed)
        return;
    const projects::Project &project = m_currentProject.project();
    if (project.id.isEmpty()) {
        // Nobody's project: the folder is not read for anyone, and choosing a project again
        // starts over.
        m_clipSubscription.cancel();
        // Forgetting the last id as well lets the same project pass the comparison below when it
        // is chosen again.
        m_folderSubscription.cancel();
        m_clipNames.reset();
        m_clipsProjectId.clear();
        m_lastProjectId.clear();
        return;
    }
    // The notifier also reports changes that leave the id alone; those must not restart the
    // listeners.
    if (project.id == m_lastProjectId)
        return;
    m_lastProjectId = project.id;
    m_clipSubscription.cancel();
    // The former project's clips match no export of this one.
    m_folderSubscription.cancel();
    // Until the new list arrives there are no names to match, so an import still running from
    // before writes nothing.
    m_clipNames.reset();
    m_clipsProjectId.clear();
    colourlabImporterLog().info(QStringLiteral("Colourlab importer enabled"));
    // Copied for the callback, so the names are filed under the project they were requested for.
    const QString projectId = project.id;
    // Waiting for a quiet period turns a burst of clip lists into one set of names and one restart
    // of the watch.
    m_clipSubscription = m_clips.clips(project)
                             .debounce(kClipsQuietPeriod, m_options.clock)
                             .listen([this, projectId](const QList<browser::ClipBasic> &clips) {
                                 QSet<QString> names;
                                 names.reserve(clips.size());
                                 for (const browser::ClipBasic &clip : clips)
                                     names.insert(clip.name);
                                 m_clipNames = std::move(names);
                                 m_clipsProjectId = projectId;
                                 // The folder is watched only from here, once there are names that
                                 // an export can be matched with.
                                 runWatcher();
                             });
}

void ColourlabImporter::runWatcher()
{
    colourlabImporterLog().info(
        QStringLiteral("Running Colourlab AI importer for ") + m_currentProject.project().name);
    // The former watch ends first, so that one event is not handled twice.
    m_folderSubscription.cancel();
    if (!m_options.watcher)
        m_options.watcher = files::makeSystemFolderWatcher();
    files::FolderWatchOptions watch;
    watch.closesAfterWrite = true;
    m_folderSubscription = m_options.watcher->watch(m_options.exportFolder, watch)
                               .listen([this](const files::FolderEvent &e) { onFolderEvent(e); },
                                   [](std::exception_ptr error) {
                                       // An error is only logged; the next clip list sets up the
                                       // watch anew.
                                       colourlabImporterLog().severe(async::describeError(error).text);
                                   });
}

void ColourlabImporter::onFolderEvent(const files::FolderEvent &event)
{
    if (event.isDirectory)
        return;
    // A file written in place counts once it is closed; one moved in (or renamed to .json) is
    // whole at once. A file made empty and still being written is left to its close.
    QString path;
    switch (event.kind) {
    case files::FolderEvent::Kind::ClosedAfterWrite:
    case files::FolderEvent::Kind::Created:
        path = event.path;
        break;
    case files::FolderEvent::Kind::Moved:
        path = event.destination;
        break;
    default:
        return;
    }
    // Only the folder's own files, and only ".json" in lower case.
    if (path.isEmpty() || !path.endsWith(QStringLiteral(".json"))
        || QFileInfo(path).absolutePath() != QFileInfo(m_options.exportFolder).absoluteFilePath())
        return;
    if (event.kind == files::FolderEvent::Kind::Created && QFileInfo(path).size() == 0)
        return;
    // A file moved in and closed after its write is reported twice: one import per change.
    const std::optional<qint64> changed = files::changeTime(path);
    // The default of -1 stands for a path not imported yet. A file changed since its import has
    // another change time and passes.
    if (changed && m_importedChanges.value(path, -1) == *changed)
        return;
    async::startDetached(importJson(path));
}

// Drops the folders and the last extension: "/cards/A001.C002.mov" gives "A001.C002". A leading
// dot does not count as the start of an extension, so ".mov" stays as it is.
QString ColourlabImporter::clipName(const QString &fileName)
{
    const QString base = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? base.left(dot) : base;
}

// An entry holds either several named grades under "Colourlab Ai", of which the first marked as
// current is taken, or a single grade directly in the entry, recognised by its "CDL" key.
std::optional<QJsonObject> ColourlabImporter::gradeOf(const QJsonObject &entry)
{
    const QJsonValue colourlab = entry.value(QStringLiteral("Colourlab Ai"));
    if (colourlab.isObject()) {
        const QJsonObject grades = colourlab.toObject();
        for (auto it = grades.constBegin(); it != grades.constEnd(); ++it) {
            // A value that is no object becomes an empty one, which carries no mark and is passed
            // over.
            const QJsonObject grade = it.value().toObject();
            if (grade.value(QStringLiteral("Current Grade")).toBool(false))
                return grade;
        }
        // With named grades but none marked current there is no result, even if the entry has a
        // "CDL" of its own.
        return std::nullopt;
    }
    if (entry.contains(QStringLiteral("CDL")))
        return entry;
    return std::nullopt;
}

// Goes by the last extension in any case: "Look.CUBE" counts, "look.cube.bak" does not.
bool ColourlabImporter::isLutFile(const QString &path)
{
    static const QStringList kExtensions { QStringLiteral("cube"), QStringLiteral("3dl"),
        QStringLiteral("csp"), QStringLiteral("lut"), QStringLiteral("clf"), QStringLiteral("mga"),
        QStringLiteral("m3d") };
    return kExtensions.contains(QFileInfo(path).suffix().toLower());
}

QCoro::Task<void> ColourlabImporter::importJson(QString path)
{
    colourlabImporterLog().info(QStringLiteral("Reading ") + path);
    const std::variant<OwnFile, QString> read = readOwnFile(path, kMaxExportBytes);
    // The text alternative is the reason for the refusal, worded to follow "it" in the log line.
    if (const QString *reason = std::get_if<QString>(&read)) {
        colourlabImporterLog().warning(QStringLiteral("Skipping ") + path + QStringLiteral(": it ") + *reason);
        co_return;
    }
    const OwnFile &file = std::get<OwnFile>(read);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &error);
    const QJsonValue timeline = document.object().value(QStringLiteral("Timeline"));
    // A JSON array parses without an error, hence the separate test for an object.
    if (error.error != QJsonParseError::NoError || !document.isObject() || !timeline.isObject()) {
        colourlabImporterLog().warning(QStringLiteral("Skipping ") + path
            + QStringLiteral(": no JSON object with a \"Timeline\" object")
            + (error.error != QJsonParseError::NoError ? QStringLiteral(" (") + error.errorString()
                        + QLatin1Char(')')
                                                       : QString()));
        co_return;
    }
    // Noted only after a successful parse, so a file caught half-written is tried again at its
    // next event, and before the first wait, so a second report of this change finds it.
    m_importedChanges.insert(path, file.changeTimeNs);
    // Read once, so that all entries of the file are meant for the same project even if another is
    // opened meanwhile.
    const QString projectId = m_currentProject.project().id;
    // Nanoseconds to whole microseconds: 1,234,567 becomes 1,234.
    const utils::DateTime changedOn = utils::DateTime::fromMicrosecondsSinceEpoch(
        file.changeTimeNs / 1000, true);
    // The entries run side by side.
    std::vector<QCoro::Task<void>> entries;
    const QJsonObject tracks = timeline.toObject();
    // The timeline maps tracks to objects of clip entries; a track that is no object turns into an
    // empty one and adds nothing.
    for (auto track = tracks.constBegin(); track != tracks.constEnd(); ++track) {
        const QJsonObject clips = track.value().toObject();
        for (auto entry = clips.constBegin(); entry != clips.constEnd(); ++entry) {
            if (entry.value().isObject())
                entries.push_back(importEntry(entry.value().toObject(), projectId, changedOn));
        }
    }
    // Each task has already started when it was made, so this only waits for them all. The loop
    // touches nothing but locals, as the importer may be gone after a wait.
    for (QCoro::Task<void> &entry : entries)
        co_await std::move(entry);
}

// The arguments are taken by value because the coroutine outlives the expressions that it was
// called with.
QCoro::Task<void> ColourlabImporter::importEntry(
    QJsonObject entry, QString projectId, utils::DateTime changedOn)
{
    const QPointer<ColourlabImporter> self(this);
    const QJsonValue fileName = entry.value(QStringLiteral("File Name"));
    if (!fileName.isString())
        co_return;
    const QString name = clipName(fileName.toString());
    const std::optional<QJsonObject> grade = gradeOf(entry);
    if (!grade)
        co_return;
    // Only a clip of the project the grade is written to.
    if (projectId.isEmpty() || m_clipsProjectId != projectId || !m_clipNames
        || !m_clipNames->contains(name))
        co_return;
    ColorCorrection correction;
    // A "CDL" that is missing or no object becomes an empty map and fails at its first key, so
    // this one entry is skipped and the others go on.
    try {
        correction.cdl = CDL::fromColourlab(
            grade->value(QStringLiteral("CDL")).toObject().toVariantMap());
    } catch (const std::exception &e) {
        colourlabImporterLog().warning(QStringLiteral("Skipping the grade of ") + name + QStringLiteral(": ")
            + QString::fromUtf8(e.what()));
        co_return;
    }
    correction.sourceName = QStringLiteral("Colour AI");
    correction.lastChangedOn = changedOn;
    const QString lutPath = grade->value(QStringLiteral("LUT Path")).toString();
    // A path that is absent or no text also reads as empty. The colour values are still worth
    // writing, so the LUT fields just stay empty.
    if (lutPath.isEmpty()) {
        colourlabImporterLog().warning(QStringLiteral("The grade of ") + name
            + QStringLiteral(" names no LUT: written without one"));
    } else {
        QCoro::Task<std::pair<QString, QString>> uploading = uploadLut(projectId, lutPath);
        const auto [url, lutName] = co_await std::move(uploading);
        // Members may be read again only after this check: the importer can be destroyed or
        // disposed of during the upload.
        if (!self || m_disposed)
            co_return;
        correction.lutURL = url;
        correction.lutName = lutName;
        if (url.isEmpty())
            colourlabImporterLog().warning(QStringLiteral("The grade of ") + name
                + QStringLiteral(" is written without its LUT ") + lutPath);
    }
    // The upload gives the user time to open another project, and the grade must not be written
    // once that has happened.
    if (m_currentProject.project().id != projectId) {
        colourlabImporterLog().info(QStringLiteral("The grade of ") + name
            + QStringLiteral(" is not written: the project changed"));
        co_return;
    }
    // Covers both the call and the wait, so one clip's failed write does not keep importJson()
    // from waiting for the rest.
    try {
        QCoro::Task<void> writing = m_clips.setClipData(projectId, name,
            { { QStringLiteral("lastUpdatedColorCorrection"), correction.toJson() } });
        co_await std::move(writing);
    } catch (const std::exception &e) {
        if (self)
            colourlabImporterLog().severe(QStringLiteral("Failed to write the grade of ") + name
                + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

// Gives the LUT's address and name, or two empty texts when the file is refused or the upload
// fails; the caller then writes the grade without it.
QCoro::Task<std::pair<QString, QString>> ColourlabImporter::uploadLut(
    QString projectId, QString lutPath)
{
    const QPointer<ColourlabImporter> self(this);
    if (!isLutFile(lutPath)) {
        colourlabImporterLog().warning(QStringLiteral("Not taking ") + lutPath + QStringLiteral(": no LUT file"));
        co_return {};
    }
    const std::variant<OwnFile, QString> read = readOwnFile(lutPath, kMaxLutBytes);
    if (const QString *reason = std::get_if<QString>(&read)) {
        colourlabImporterLog().warning(QStringLiteral("Not taking ") + lutPath + QStringLiteral(": it ") + *reason);
        co_return {};
    }
    const QByteArray bytes = std::get<OwnFile>(read).bytes;
    const QString fileName = QFileInfo(lutPath).fileName();
    const QString key = projectKey(projectId, lutPath);
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    // Compares contents, so a LUT rewritten under the same path is uploaded again and an unchanged
    // one is not. An unknown key gives an empty array, which never equals a 32-byte digest.
    if (m_uploadedLuts.value(key) != digest) {
        QCoro::Task<bool> storing = lutStore().store(projectId, fileName, bytes);
        const bool stored = co_await std::move(storing);
        if (!self)
            co_return {};
        if (!stored) {
            colourlabImporterLog().warning(QStringLiteral("Failed to upload ") + lutPath);
            co_return {};
        }
        // Remembered only after success, so a failed upload is repeated by the next import that
        // names the file.
        m_uploadedLuts.insert(key, digest);
    }
    // Id and file name are escaped one by one, so a blank or slash inside them cannot alter the
    // address: "My Look.cube" becomes "My%20Look.cube".
    const QString url = m_options.lutAddressBase + QStringLiteral("/projects/")
        + QString::fromLatin1(QUrl::toPercentEncoding(projectId)) + QStringLiteral("/LUTs/")
        + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
    // Only the last extension goes: "look.v2.cube" is named "look.v2".
    co_return std::pair { url, QFileInfo(lutPath).completeBaseName() };
}

ILutStore &ColourlabImporter::lutStore()
{
    // Made at the first upload and then kept, so Firebase's sign-in and storage are not touched
    // before a LUT needs them, nor at all when the options bring a store.
    if (!m_options.lutStore) {
        firebase::FirebaseAuth &auth = firebase::FirebaseAuth::instance();
        firebase::FirebaseStorage &storage = firebase::FirebaseStorage::instance();
        m_options.lutStore = std::make_shared<StorageLutStore>(
            auth, storage, firebase::FirebaseApp::defaultApp().http());
    }
    return *m_options.lutStore;
}

} // namespace kestrane::colourlab
