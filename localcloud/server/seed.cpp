/*
 * Fills a local cloud stack with demo data, so that a new installation has people to sign in as
 * and projects to open. The accounts are upserted over HTTP at every start. Then the demo
 * project's document decides: if it exists, its data stays untouched, otherwise ffmpeg makes the
 * media, the storage service takes it, and one Firestore batch writes the documents that point to
 * it. The large project comes last on both paths, because it copies clip documents read back from
 * the demo project. Failures surface as exceptions, and since the deciding documents are written
 * last, a seed that broke off is done again at the next start.
 */
#include "seed.h"

#include "crypto.h"
#include "data_folder.h"
#include "seed_backups.h"
#include "storage_service.h"

#include "config/settings.h"
#include "documents.h"
#include "firebase/firestore/firestore.h"
#include "http/http_client.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <functional>
#include <stdexcept>

namespace kestrane::cloud
{
namespace
{

using firebase::Firestore;

// One row of the demo project's clip table. Scene, shot and take are text, as the clip documents
// store them, and the strings are literals, so a row can be copied or referred to freely.
struct DemoClip {
    const char *name;
    // yyyyMMdd. It becomes the clip's "date" and "folder", and its last digit becomes the day
    // number in "librarypath".
    const char *date;
    const char *scene;
    const char *shot;
    const char *take;
    const char *camera;
    // Also picks the clip's note: "Good take" if true, "Focus soft" if not.
    bool circled;
    // Degrees for ffmpeg's hue filter: 0 leaves the test pattern's colours as they are, 120 turns
    // them a third of the way round the colour circle.
    int hue;
    // If false, the video is still made, because the thumbnail is cut from it, but it is not
    // uploaded: "h264" stays empty and "mp4Size" is 0. The large project does not copy such a
    // clip.
    bool withVideo;
};

// The order counts: a row's position gives its time code and imported rating, and the demo bin
// refers to rows 0 and 2 by position. Inserting a row before them means changing the bin's indices
// too. At most ten rows fit, since clipTimecode adds five minutes a row from minute 10 and would
// reach minute 60 at index 10.
const DemoClip kClips[] = {
    { "A001C001", "20240501", "12", "A", "1", "A", true, 0, true },
    { "A001C002", "20240501", "12", "A", "2", "A", false, 60, true },
    { "B001C001", "20240501", "12", "B", "1", "B", true, 120, true },
    { "A002C001", "20240502", "14", "A", "1", "A", true, 200, true },
    { "A002C002", "20240502", "14", "C", "3", "A", true, 280, false },
};

// The demo clip with a grade: a log proxy beside its H.264 one, and a grade (CDL and LUT) on it.
const QString kGradedClip = QStringLiteral("A001C001");

// The browser's other layouts: one shooting day without scenes, several days without scenes.
struct LayoutProject {
    // The document id below "projects/". It is fixed, so that seeding again writes over the same
    // project.
    const char *id;
    const char *name;
    // Shooting days, counted from 3 May 2024. Days times clips per day gives the project's clips,
    // here 1 * 6 = 6 and 3 * 4 = 12, and each clip costs two writes in the shared batch.
    int days;
    int clipsPerDay;
};
const LayoutProject kLayoutProjects[] = {
    { "kestrane-demo-one-day", "Demo One Day", 1, 6 },
    { "kestrane-demo-days", "Demo Days", 3, 4 },
};
// Filled only when SeedOptions::bigProjectClips is above 0.
const QString kBigProjectId = QStringLiteral("kestrane-demo-big");

// Fixed ids instead of generated ones: the next start finds the demo project by its id, and the
// storage paths of the media contain the project id.
const QString kCompanyId = QStringLiteral("kestrane-demo-company");
const QString kProjectId = QStringLiteral("kestrane-demo-project");
const QString kBinId = QStringLiteral("kestrane-demo-bin");

// UTC with milliseconds and a trailing Z, such as "2024-05-01T10:15:00.000Z". With one zone and a
// fixed width, these texts sort in the order of time.
QString iso(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// Runs ffmpeg to its end and throws with its output if it fails. The calling thread is blocked
// meanwhile, for up to 10 s until the program has started and 120 s until it has finished.
void runFfmpeg(const QString &ffmpeg, const QStringList &args)
{
    QProcess process;
    // ffmpeg reports errors on its error channel; merged, readAll() below finds them and can put
    // them into the exception.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The common options go before the caller's: "-nostdin" keeps ffmpeg from waiting for keys,
    // "-loglevel error" leaves just the errors in the output, and "-y" overwrites files of an
    // earlier run, which a work folder that is kept may still hold.
    process.start(ffmpeg,
        QStringList { QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
            QStringLiteral("error"), QStringLiteral("-y") }
            + args);
    if (!process.waitForStarted(10000))
        throw std::runtime_error(
            "ffmpeg cannot be started: " + process.errorString().toStdString());
    // Three cases count as failure: the time ran out, the process crashed, or it ended with a code
    // other than 0. When the time ran out, the QProcess destructor kills the process as the
    // exception leaves.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        throw std::runtime_error(
            "ffmpeg failed: " + QString::fromUtf8(process.readAll()).toStdString());
}

// The whole file in memory, which is fine for clips of three seconds. A file that cannot be opened
// throws; an empty one gives an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path.toStdString());
    return file.readAll();
}

// The record time code of the demo clip at index: 10:10:00:00, 10:15:00:00, ...
QString clipTimecode(int index)
{
    // Index 2 gives 10 + 2 * 5 = 20, so "10:20:00:00". The same function feeds the picture and the
    // document, so both show the same time code as long as they are given the same index.
    return QStringLiteral("10:%1:00:00").arg(10 + index * 5, 2, 10, QLatin1Char('0'));
}

// A short, small proxy video (H.264, 3 s at 25 frames per second) in the clip's own colour, its
// moving test pattern under the running time code from timecode, so that every frame differs
// from the next and shows where it lies; and its thumbnail (JPEG), the first frame.
std::pair<QByteArray, QByteArray> makeMedia(
    const SeedOptions &o, const QString &folder, const DemoClip &clip, const QString &timecode)
{
    // 3 s at 25 frames per second are 75 frames. The rate must match the one in the drawtext
    // filter below: a clip from 10:10:00:00 then ends at 10:10:02:24.
    const QString source = QStringLiteral("testsrc2=size=640x360:rate=25:duration=3");
    QString escaped = timecode;
    // A colon separates options in an ffmpeg filter, so the ones inside the time code need a
    // backslash; otherwise drawtext would take the minutes for the next option.
    escaped.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    const QString filters = QStringLiteral("hue=h=%1,drawtext=timecode='%2':rate=25:fontsize=36:"
                                           "fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=6:"
                                           "x=(w-tw)/2:y=h-th-24")
                                .arg(clip.hue)
                                .arg(escaped);
    // The file name is the clip's name plus ".mp4". makeLogProxy builds the same path to find this
    // video again.
    const QString video
        = folder + QLatin1Char('/') + QLatin1String(clip.name) + QStringLiteral(".mp4");
    const QString thumb
        = folder + QLatin1Char('/') + QLatin1String(clip.name) + QStringLiteral(".jpg");
    // yuv420p is the pixel format that players and browsers commonly decode; the test source would
    // otherwise lead to another one. "+faststart" moves the index to the front of the file, so
    // that playing can begin before the download is complete.
    runFfmpeg(o.ffmpeg,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
            QStringLiteral("-vf"), filters, QStringLiteral("-c:v"), QStringLiteral("libx264"),
            QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), QStringLiteral("-movflags"), QStringLiteral("+faststart"),
            video });
    // Taken from the finished video, so the thumbnail has the clip's hue and its first time code.
    // 320x180 is half the video's size with the same shape.
    runFfmpeg(o.ffmpeg,
        { QStringLiteral("-i"), video, QStringLiteral("-frames:v"), QStringLiteral("1"),
            QStringLiteral("-vf"), QStringLiteral("scale=320:180"), thumb });
    return { readFile(video), readFile(thumb) };
}

// The log proxy of a clip: its H.264 proxy's picture as a camera's log encoding shows it, flat
// and pale (code values lifted into 0.2 to 0.8, colours weaker), encoded the same way.
QByteArray makeLogProxy(const SeedOptions &o, const QString &folder, const QString &name)
{
    // The video that makeMedia left in the folder. It must have run for this clip, with the same
    // folder, before this call.
    const QString video = folder + QLatin1Char('/') + name + QStringLiteral(".mp4");
    const QString log = folder + QLatin1Char('/') + name + QStringLiteral("_log.mp4");
    // On 8-bit values, 0 becomes 51 and 255 becomes 51 + 153 = 204, which are 0.2 and 0.8 of the
    // full range. gradeLut() undoes exactly this, so the two sets of numbers have to change
    // together. "format=rgb24" comes first so that the table works on red, green and blue.
    runFfmpeg(o.ffmpeg,
        { QStringLiteral("-i"), video, QStringLiteral("-vf"),
            QStringLiteral("format=rgb24,lutrgb=r='51+val*0.6':g='51+val*0.6':b='51+val*0.6',"
                           "hue=s=0.6"),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
            QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            QStringLiteral("-movflags"), QStringLiteral("+faststart"), log });
    return readFile(log);
}

// The grade's LUT (.cube, 33 points an axis): back from the log encoding to the full range,
// with a soft contrast curve and a warm look, so that the graded picture shows its grade.
QByteArray gradeLut()
{
    // The same number stands in the LUT_3D_SIZE line below. A reader expects 33 * 33 * 33 = 35937
    // rows after the header, so the two must agree.
    const int n = 33;
    // Maps one log value to its graded value. 0.35 becomes full = 0.25 and curved = 0.156, mixed
    // to 0.217, so shadows get darker; 0.65 becomes 0.783, so highlights get brighter; 0.5 stays
    // 0.5 before the gain. Values outside 0.2 to 0.8 are clamped, and the last clamp keeps a gain
    // above 1 from leaving the range: white in red would be 1.06.
    const auto channel = [](double v, double gain) {
        const double full = std::clamp((v - 0.2) / 0.6, 0.0, 1.0);
        const double curved = full * full * (3.0 - 2.0 * full); // smoothstep
        return std::clamp((0.65 * full + 0.35 * curved) * gain, 0.0, 1.0);
    };
    QByteArray text = "TITLE \"Kestrane demo grade\"\nLUT_3D_SIZE 33\n"
                      "DOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
    // Red runs fastest and blue slowest, the row order of the .cube format. Swapping the loops
    // would exchange colour axes. Dividing by n - 1 makes the last point exactly 1.0. The gains
    // 1.06 for red and 0.86 for blue give the warm look.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                text += QByteArray::number(channel(r / double(n - 1), 1.06), 'f', 6) + ' '
                    + QByteArray::number(channel(g / double(n - 1), 1.0), 'f', 6) + ' '
                    + QByteArray::number(channel(b / double(n - 1), 0.86), 'f', 6) + '\n';
    return text;
}

// The grade as the colour-grade import writes it, over the LUT at `lutUrl`.
QVariantMap demoGrade(const QString &lutUrl, const QDateTime &when)
{
    // Offset, power and slope share this shape, one number for each colour channel.
    const auto rgb = [](double r, double g, double b) {
        return QVariantMap { { QStringLiteral("r"), r }, { QStringLiteral("g"), g },
            { QStringLiteral("b"), b } };
    };
    // The CDL stays near neutral but for the saturation: the log proxy's colours were weakened to
    // 0.6, and 0.6 * 1.5 = 0.9 brings most of that back.
    return { { QStringLiteral("sourceName"), QStringLiteral("Colour AI") },
        { QStringLiteral("lastChangedOn"), iso(when) }, { QStringLiteral("lutURL"), lutUrl },
        { QStringLiteral("lutName"), kGradedClip + QStringLiteral("_grade") },
        { QStringLiteral("cdl"),
            QVariantMap { { QStringLiteral("offset"), rgb(0.0, 0.0, 0.01) },
                { QStringLiteral("power"), rgb(1.0, 1.0, 1.0) },
                { QStringLiteral("slope"), rgb(1.02, 1.0, 0.98) },
                { QStringLiteral("saturation"), 1.5 } } } };
}

// The HTTP side of the seed, for accounts and storage. Its coroutines are static and take the
// client as a pointer, so the client must live until their tasks are done; seedDemoData keeps it
// as a local and awaits each task.
struct CloudClient {
    SeedOptions options;
    http::HttpClient http;

    // Keeps the scheme, host and port of cloudUrl and replaces its path, so the path has to begin
    // with a slash.
    QUrl url(const QString &path) const
    {
        QUrl u = options.cloudUrl;
        u.setPath(path);
        return u;
    }

    // Sends one request and gives the JSON object of the answer. A status other than 200 throws,
    // with the path and the first 300 bytes of the answer; an answer that is no JSON object gives
    // an empty one. The request comes by value, since a coroutine may go on after its caller's
    // temporaries are gone.
    static QCoro::Task<QJsonObject> post(CloudClient *self, http::HttpRequest request)
    {
        // The same token that seedDemoData gives the Firestore client.
        request.setHeader(QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer owner"));
        // Kept before the request is moved into send(), because the error message still needs it.
        const std::string path = request.url.path().toStdString();
        QCoro::Task<http::HttpResponse> sending = self->http.send(std::move(request));
        const http::HttpResponse response = co_await std::move(sending);
        if (response.status != 200)
            throw std::runtime_error("kestrane-cloud answered " + std::to_string(response.status)
                + " to " + path + ": " + response.body.left(300).toStdString());
        co_return response.jsonObject().value_or(QJsonObject());
    }

    // Stores an object; its download address.
    static QCoro::Task<QString> upload(
        CloudClient *self, QString name, QByteArray bytes, QString contentType)
    {
        http::HttpRequest request;
        request.method = QByteArrayLiteral("POST");
        // The slashes are encoded too, as %2F, so a name such as
        // "user/project/thumbs/A001C001.jpg" travels as one query value.
        const QString encodedName = QString::fromLatin1(QUrl::toPercentEncoding(name));
        // Joined as text, so cloudUrl is expected without a slash at its end.
        const QString base = self->options.cloudUrl.toString() + QStringLiteral("/v0/b/")
            + QString::fromLatin1(QUrl::toPercentEncoding(self->options.bucket))
            + QStringLiteral("/o");
        // The text is encoded already. fromEncoded takes it as it is, where a plain conversion
        // could encode or decode parts of it again.
        request.url = QUrl::fromEncoded((base + QStringLiteral("?name=") + encodedName).toLatin1());
        request.setHeader(QByteArrayLiteral("content-type"), contentType.toUtf8());
        // Has to stay before the move of the bytes in the next step, which leaves them without a
        // reliable size.
        request.setHeader(QByteArrayLiteral("content-length"), QByteArray::number(bytes.size()));
        request.body = std::move(bytes);
        QCoro::Task<QJsonObject> posting = post(self, std::move(request));
        const QJsonObject metadata = co_await std::move(posting);
        // The address needs the token that the service gave this object in its answer, so it can
        // be built only after the upload.
        co_return storageDownloadAddress(self->options.cloudUrl, self->options.bucket, name,
            metadata.value(QStringLiteral("downloadTokens")).toString());
    }
};

// The large project of the speed checks: `count` clips over 40 days and 500 scenes, each a clip
// document and its list item, written in batches of 500 writes with a few batches in flight, with
// the demo user as a member with every right but the administrator's. The project's document is
// there first, as a placeholder that says the seed is still writing below it ("seeding"):
// kestrane-cloud removes what lies below a project document that is missing, and its clip-list
// follower leaves such a project alone until the seed is done (the emulator sends each listener
// the whole result again at every change). Last come the project's own fields and its member,
// which also say that the project is complete: a seed that was broken off writes the clips again.
// The clip documents copy the demo project's (its proxy videos, pictures and metadata), so that
// every day opens and plays; the list items keep "gs://" picture addresses, which the cards
// resolve through storage.
QCoro::Task<> seedLargeProject(
    Firestore &db, QString projectId, QString uid, QString bucket, int count)
{
    // A count of 0 or less turns the large project off: nothing is read or written.
    if (count <= 0)
        co_return;
    const firebase::DocumentReference big = db.document(QStringLiteral("projects/") + projectId);
    QCoro::Task<firebase::DocumentSnapshot> existing = big.get();
    const firebase::DocumentSnapshot current = co_await std::move(existing);
    // Three states: no document means a first seed, a document with the placeholder field means
    // one that was broken off, and any other document means a finished one. The first two go on. A
    // finished project is not written again, even if the count has changed since.
    if (current.exists() && !isBeingSeeded(current.data())) {
        qInfo("kestrane-cloud seed: the large project is there already");
        co_return;
    }
    // Awaited before any clip is written, so that the project document is in place when the first
    // clip arrives below it.
    QCoro::Task<void> placing = big.set({ { QString::fromLatin1(kSeedingField), true } });
    co_await std::move(placing);
    QElapsedTimer took;
    took.start();
    // The demo project's clips with a video, whose documents the large project's copy.
    QCoro::Task<firebase::QuerySnapshot> reading
        = db.collection(QStringLiteral("projects/") + kProjectId + QStringLiteral("/clips")).get();
    const firebase::QuerySnapshot demo = co_await std::move(reading);
    std::vector<QVariantMap> models;
    for (const firebase::DocumentSnapshot &doc : demo.documents)
        if (doc.isReadable() && !doc.data().value(QStringLiteral("h264")).toString().isEmpty())
            models.push_back(doc.data());
    // Also protects the modulo by models.size() below from a division by zero. It is reached when
    // the demo project was not seeded before this call.
    if (models.empty())
        throw std::runtime_error("the demo project has no clips with a video to copy");

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // All rights are listed, with "admin" as false instead of left out.
    QVariantMap permissions;
    for (const QString &p : permissionNames())
        permissions.insert(p, p != QStringLiteral("admin"));
    // A clip and its list item per clip: 250 clips to a batch.
    const int kClipsPerBatch = firebase::WriteBatch::kMaxWrites / 2;
    const QString updated = iso(now);
    // Builds the batch for the clips from start up to 250 further, or fewer at the end: with a
    // count of 1100 the last batch starts at 1000 and holds 100. It captures by reference, which
    // works because it is called only while this coroutine's locals exist.
    auto batchFrom = [&](int start) {
        firebase::WriteBatch batch = db.batch();
        for (int i = start; i < std::min(count, start + kClipsPerBatch); ++i) {
            // Clip 1234 becomes "B001235". The name is also the document id, so a repeated seed
            // overwrites the same documents instead of adding more, and the leading zeros keep the
            // order by id the order by number.
            const QString name = QStringLiteral("B%1").arg(i + 1, 6, 10, QLatin1Char('0'));
            // Day, scene, shot and take all follow from i, so a repeated seed gives the same
            // clips. The scene changes with each clip, the shot every 500 and the take every 500 *
            // 26 = 13000, so no two clips share all three. For i = 1234: day 34 is 20240204, scene
            // "235", shot "C", take "1".
            const int day = i % 40;
            const int scene = i % 500;
            const QString date
                = QDate(2024, 1, 1).addDays(day).toString(QStringLiteral("yyyyMMdd"));
            // The models take turns. The reference still shows the demo clip after `data`, a copy,
            // gets its new name; the thumbnail path below relies on that.
            const QVariantMap &model = models[size_t(i) % models.size()];
            QVariantMap data = model;
            data.insert(QStringLiteral("name"), name);
            data.insert(QStringLiteral("scene"), QString::number(scene + 1));
            data.insert(QStringLiteral("shot"), QString(QChar(u'A' + (i / 500) % 26)));
            data.insert(QStringLiteral("take"), QString::number(1 + i / 13000));
            // The demo project's pictures, from the local stack's storage.
            data.insert(QStringLiteral("thumb"),
                QStringLiteral("gs://%1/%2/%3/thumbs/%4.jpg")
                    .arg(bucket, uid, kProjectId, model.value(QStringLiteral("name")).toString()));
            // From here on the model's values are replaced by ones that vary with i, three cameras
            // and three circled clips out of four. Fields that are not named here, such as "h264",
            // keep the demo clip's values.
            data.insert(QStringLiteral("date"), date);
            data.insert(QStringLiteral("camera"), QString(QChar(u'A' + i % 3)));
            data.insert(QStringLiteral("circled"), i % 4 != 3);
            data.insert(QStringLiteral("hidden"), false);
            // A minute per clip, with the hour running from 08 to 19 and then starting again: i =
            // 1234 gives 8 + 20 % 12 = 16 and minute 34, so "16:34:00:00".
            data.insert(QStringLiteral("timecode"),
                QStringLiteral("%1:%2:00:00")
                    .arg(8 + (i / 60) % 12, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0')));
            data.insert(QStringLiteral("librarypath"), QStringLiteral("/Volumes/BIG/") + date);
            data.insert(QStringLiteral("reelname"), name.left(4));
            data.insert(QStringLiteral("folder"), date);
            data.insert(QStringLiteral("description"),
                QStringLiteral("Scene %1, take %2")
                    .arg(data.value(QStringLiteral("scene")).toString(),
                        data.value(QStringLiteral("take")).toString()));
            data.insert(QStringLiteral("updated"), updated);
            // The list item is derived from `data`, so the changes to `data` have to be complete
            // before this point. Both documents have the same id and travel in the same batch, so
            // a clip and its list item appear together.
            batch.set(big.collection(QStringLiteral("clips")).document(name), data);
            batch.set(big.collection(QStringLiteral("clips_basic")).document(name),
                clipListItem(name, data));
        }
        return batch;
    };
    // A few commits at once: the emulator applies them side by side. The next batch is made
    // while they travel, and goes as soon as the oldest is done.
    const size_t kInFlight = 6;
    // Each batch is kept beside the task that commits it until that task is done. A deque, because
    // the oldest is taken from the front while new ones join at the back.
    std::deque<std::pair<firebase::WriteBatch, QCoro::Task<void>>> inFlight;
    for (int start = 0; start < count; start += kClipsPerBatch) {
        // At the limit, wait for the oldest commit only. If it failed, its exception ends the seed
        // here, and the placeholder stays in the project document, so the next start tries again.
        if (inFlight.size() >= kInFlight) {
            co_await std::move(inFlight.front().second);
            inFlight.pop_front();
        }
        firebase::WriteBatch batch = batchFrom(start);
        QCoro::Task<void> commit = batch.commit();
        inFlight.emplace_back(std::move(batch), std::move(commit));
    }
    // The remaining commits have to be done before the project's fields are written, since those
    // mark the project as complete.
    while (!inFlight.empty()) {
        co_await std::move(inFlight.front().second);
        inFlight.pop_front();
    }
    // Last, the project's fields in place of the placeholder, and its member, in one batch.
    firebase::WriteBatch project = db.batch();
    // A set without Merge replaces the whole document, which is what removes the placeholder
    // field. With Merge it would stay, and the project would be seeded again at every start.
    project.set(big,
        QVariantMap {
            { QStringLiteral("name"), QStringLiteral("Demo Feature (%1 clips)").arg(count) },
            { QStringLiteral("client"), QStringLiteral("Kestrane Pictures") },
            { QStringLiteral("aspectRatio"), 1.77778 },
            { QStringLiteral("createdOn"), iso(now.addDays(-60)) },
            { QStringLiteral("users"), QVariantList { uid } },
            { QStringLiteral("admins"), QVariantList() },
            { QStringLiteral("permissions"), QVariantList() },
            { QStringLiteral("addWatermark"), false }, { QStringLiteral("mfaRequired"), false } });
    // Permissions live in the member's document, whose id is the user id; the project's "users"
    // list above names the same person.
    project.set(big.collection(QStringLiteral("users")).document(uid),
        QVariantMap { { QStringLiteral("firstName"), QStringLiteral("Demo") },
            { QStringLiteral("lastName"), QStringLiteral("User") },
            { QStringLiteral("permissions"), permissions } });
    QCoro::Task<void> committingProject = project.commit();
    co_await std::move(committingProject);
    qInfo("kestrane-cloud seed: the large project with %d clips and their documents in %.1f s",
        count, double(took.elapsed()) / 1000.0);
}

// A person the seed signs in: the demo account, the demo company's administrator and its member
// (who holds "transfers").
struct SeedAccount {
    // The first word of the account's line in the accounts file. It must not contain a space,
    // because spaces separate the three parts there.
    QString role; // as the stack prints it
    QString email;
    QString password;
    // The account's id at sign-in and at the same time the id of the person's documents, which
    // ties the two together.
    QString uid;
    QString firstName;
    QString lastName;
};

// 16 letters and digits, from the system's random source.
QString randomPassword()
{
    static const char kAlphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Less 1 for the terminating zero, which sizeof counts.
    constexpr int kLetters = int(sizeof(kAlphabet)) - 1; // 62
    QString password;
    // Bytes that are dropped can leave a round short, so rounds go on until there are 16 letters.
    // Bytes left over in the last round are not used.
    while (password.size() < 16) {
        for (const char byte : randomBytes(32)) {
            // A char may be signed; without the cast, bytes from 128 up would be negative and give
            // a negative index.
            const int value = static_cast<unsigned char>(byte);
            // 248 = 4 * 62: the values above it would favour the first letters.
            if (value < 4 * kLetters && password.size() < 16)
                password.append(QLatin1Char(kAlphabet[value % kLetters]));
        }
    }
    return password;
}

// The e-mail, password and user id of an account are the settings "demo.<prefix>Email",
// "demo.<prefix>Password" and "demo.<prefix>UserId"; without a password setting the account gets
// a new random password at every start, which the stack prints.
SeedAccount settingsAccount(
    const QString &prefix, const QString &role, const QString &firstName, const QString &lastName)
{
    SeedAccount a;
    a.role = role;
    a.firstName = firstName;
    a.lastName = lastName;
    // The prefix "admin" reads "demo.adminEmail" and, without a user id setting, gives the id
    // "kestrane-demo-admin".
    a.email = config::setting(
        QStringLiteral("demo.%1Email").arg(prefix), QStringLiteral("%1@kestrane.app").arg(prefix));
    a.uid = config::setting(
        QStringLiteral("demo.%1UserId").arg(prefix), QStringLiteral("kestrane-demo-") + prefix);
    a.password = config::setting(QStringLiteral("demo.%1Password").arg(prefix), QString());
    // A password setting that is present but empty counts as none.
    if (a.password.isEmpty())
        a.password = randomPassword();
    return a;
}

// Creates the account or sets its password and name anew.
QCoro::Task<> upsertAccount(CloudClient *cloud, SeedAccount account)
{
    // The user id goes along as "localId", so a repeated call meets the same account and the
    // documents written for that id stay its own. The account is taken by value, as the coroutine
    // may outlive the caller's copy.
    QCoro::Task<QJsonObject> upserting = CloudClient::post(cloud,
        http::HttpRequest::postJson(
            cloud->url(QStringLiteral("/emulator/v1/projects/%1/accounts:upsert")
                           .arg(cloud->options.projectId)),
            { { QStringLiteral("localId"), account.uid },
                { QStringLiteral("email"), account.email },
                { QStringLiteral("password"), account.password },
                { QStringLiteral("displayName"),
                    account.firstName + QLatin1Char(' ') + account.lastName },
                { QStringLiteral("emailVerified"), true } }));
    co_await std::move(upserting);
}

// The accounts, one line each ("<role> <e-mail> <password>"), for the stack to print: a file of
// the owner's only.
void writeAccountsFile(const QString &path, const std::vector<SeedAccount> &accounts)
{
    QByteArray lines;
    for (const SeedAccount &a : accounts)
        lines
            += QString(a.role + QLatin1Char(' ') + a.email + QLatin1Char(' ') + a.password).toUtf8()
            + '\n';
    // DataFolder wants the folder and the file name apart. The absolute path makes a relative one
    // count from the working directory.
    QFileInfo info(path);
    DataFolder(info.absolutePath()).write(info.fileName(), lines, true);
}

// A user record of the demo company with both consents given, so that the person signs in
// straight to the projects.
QVariantMap companyUserRecord(
    const QVariantMap &profile, const QString &companyId, const QDateTime &now)
{
    // Starts from the profile and adds the company and the consents. The caller merges the result
    // into "users/<uid>", so fields that the record already has beside these are kept.
    QVariantMap user = profile;
    user.insert(QStringLiteral("companyId"), companyId);
    user.insert(QStringLiteral("newsletter"), false);
    user.insert(QStringLiteral("crashReports"), false);
    user.insert(QStringLiteral("analytics"), false);
    user.insert(QStringLiteral("privacy"),
        QVariantMap { { QStringLiteral("documentVersion"), QStringLiteral("2019-03-01") },
            { QStringLiteral("dateOfConsent"), iso(now) } });
    user.insert(QStringLiteral("terms"),
        QVariantMap { { QStringLiteral("documentVersion"), QStringLiteral("2019-08-14") },
            { QStringLiteral("dateOfConsent"), iso(now) } });
    return user;
}

QVariantMap profileOf(const SeedAccount &a)
{
    // The address in lower case, so that comparing or searching it does not depend on how the
    // setting was written.
    return { { QStringLiteral("firstName"), a.firstName },
        { QStringLiteral("lastName"), a.lastName }, { QStringLiteral("email"), a.email.toLower() },
        { QStringLiteral("avatar"), QString() } };
}

// The permissions of a member: every one of `on`, the others off.
QVariantMap permissionsWith(const std::function<bool(const QString &)> &on)
{
    // Asks `on` once for each known permission and stores the answer, so a denied right is there
    // as false. The callers' conditions name what is off; a permission added to permissionNames()
    // later is therefore on for these members unless their condition is extended.
    QVariantMap permissions;
    for (const QString &p : permissionNames())
        permissions.insert(p, on(p));
    return permissions;
}

} // namespace

// The entry for callers outside this file's unnamed namespace. The demo project must have been
// seeded first, as its clips are the models, and db must live until the task is done.
QCoro::Task<> seedBigProject(
    firebase::Firestore &db, QString projectId, QString uid, QString bucket, int count)
{
    QCoro::Task<> seeding
        = seedLargeProject(db, std::move(projectId), std::move(uid), std::move(bucket), count);
    co_await std::move(seeding);
}

QCoro::Task<> seedDemoData(SeedOptions o)
{
    if (o.bucket.isEmpty())
        o.bucket = o.projectId + QStringLiteral(".appspot.com");
    const QString email
        = config::setting(QStringLiteral("demo.email"), QStringLiteral("demo@kestrane.app"));
    const QString password
        = config::setting(QStringLiteral("demo.password"), QStringLiteral("kestrane-demo"));
    const QString uid
        = config::setting(QStringLiteral("demo.userId"), QStringLiteral("kestrane-demo-user"));

    // Has its own copy of the options and is used by pointer in the calls below, so it has to stay
    // in this coroutine's frame to the end.
    CloudClient cloud { o, {} };
    // Unlike the two company accounts, the demo account has a fixed default password and does not
    // get a random one.
    SeedAccount demo { QStringLiteral("demo"), email, password, uid, QStringLiteral("Demo"),
        QStringLiteral("User") };
    const SeedAccount admin = settingsAccount(QStringLiteral("admin"),
        QStringLiteral("administrator"), QStringLiteral("Ada"), QStringLiteral("Admin"));
    const SeedAccount member = settingsAccount(QStringLiteral("member"), QStringLiteral("member"),
        QStringLiteral("Milo"), QStringLiteral("Member"));
    const std::vector<SeedAccount> accounts { demo, admin, member };
    // The accounts, every time: their passwords follow the settings.
    for (const SeedAccount &account : accounts) {
        QCoro::Task<> upserting = upsertAccount(&cloud, account);
        co_await std::move(upserting);
    }
    // After the upserts, so that the passwords in the file work by the time anyone reads it.
    if (!o.accountsFile.isEmpty())
        writeAccountsFile(o.accountsFile, accounts);

    // The settings give the base; the project and the host come from the options, so the seed
    // writes to the stack it was started for, whatever the settings name.
    firebase::FirestoreOptions fo = firebase::FirestoreOptions::fromSettings();
    fo.projectId = o.projectId;
    fo.emulatorHost = o.firestoreHost;
    Firestore db(fo, firebase::fixedToken(QStringLiteral("owner")));
    const firebase::DocumentReference project
        = db.document(QStringLiteral("projects/") + kProjectId);
    QCoro::Task<firebase::DocumentSnapshot> existing = project.get();
    const firebase::DocumentSnapshot current = co_await std::move(existing);
    // Nothing of the demo data is made or written again, which keeps changes made since the first
    // start. The large project is still tried, so it can be turned on later or finished after a
    // broken seed.
    if (current.exists()) {
        qInfo("kestrane-cloud seed: the demo project is there already");
        QCoro::Task<> big = seedBigProject(db, kBigProjectId, uid, o.bucket, o.bigProjectClips);
        co_await std::move(big);
        co_return;
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The demo user is both administrator and staff, the other two are one of each. The same map
    // is written as the company's document and, with its id added, embedded into the projects.
    const QVariantMap company { { QStringLiteral("name"),
                                    QStringLiteral("Kestrane Demo Productions") },
        { QStringLiteral("logo"), QString() },
        { QStringLiteral("admins"), QVariantList { uid, admin.uid } },
        { QStringLiteral("staff"), QVariantList { uid, member.uid } } };
    const QVariantMap profile { { QStringLiteral("firstName"), QStringLiteral("Demo") },
        { QStringLiteral("lastName"), QStringLiteral("User") },
        { QStringLiteral("email"), email.toLower() }, { QStringLiteral("avatar"), QString() } };
    const QVariantMap user = companyUserRecord(profile, kCompanyId, now);
    QVariantMap demoMember = profile;
    // Not "hideWatermark" either: the demo viewer sees the watermark the demo project asks for.
    demoMember.insert(QStringLiteral("permissions"), permissionsWith([](const QString &p) {
        return p != QStringLiteral("admin") && p != QStringLiteral("transfers")
            && p != QStringLiteral("download") && p != QStringLiteral("hideWatermark");
    }));
    // The company's administrator holds every right of its projects; its member every one but
    // "admin" and "hideWatermark": they see the watermark, and their machine transfers.
    QVariantMap adminMember = profileOf(admin);
    adminMember.insert(
        QStringLiteral("permissions"), permissionsWith([](const QString &) { return true; }));
    QVariantMap memberMember = profileOf(member);
    memberMember.insert(QStringLiteral("permissions"), permissionsWith([](const QString &p) {
        return p != QStringLiteral("admin") && p != QStringLiteral("hideWatermark");
    }));
    // The members' documents of one of the company's projects.
    const auto addMembers = [&](firebase::WriteBatch &to, const firebase::DocumentReference &p) {
        // The documents carry the user ids as their ids. The people are the same three in every
        // project this is called for.
        to.set(p.collection(QStringLiteral("users")).document(uid), demoMember);
        to.set(p.collection(QStringLiteral("users")).document(admin.uid), adminMember);
        to.set(p.collection(QStringLiteral("users")).document(member.uid), memberMember);
    };
    // The same three ids as addMembers writes documents for: the project lists its users, and the
    // member documents hold their permissions.
    const QVariantList projectUsers { uid, admin.uid, member.uid };
    const QVariantList projectAdmins { admin.uid };

    // The media, made here and stored under the demo user's id and the project's id.
    std::unique_ptr<QTemporaryDir> temporary;
    // A folder given in the options is kept with its files. Without one, a temporary folder is
    // used and removed when `temporary` goes out of scope, also after an exception, so `temporary`
    // has to live until the log proxy is made.
    QString folder = o.workFolder;
    if (folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path();
    }
    QDir().mkpath(folder);
    // Ends with a slash, which the bin's clip addresses rely on. seedLargeProject builds the same
    // user/project/thumbs path on its own, so a change here has to be made there too.
    const QString objectPrefix = uid + QLatin1Char('/') + kProjectId + QLatin1Char('/');
    std::map<QString, std::pair<QString, QString>> media; // clip -> (video, thumbnail) addresses
    std::map<QString, qint64> videoSizes;
    // Counts the rows like `index` in the later loop, so the time code burnt into a picture equals
    // the one in the clip's document.
    int made = 0;
    for (const DemoClip &clip : kClips) {
        const std::pair<QByteArray, QByteArray> files
            = makeMedia(o, folder, clip, clipTimecode(made++));
        const QByteArray &video = files.first;
        const QByteArray &thumb = files.second;
        videoSizes[QLatin1String(clip.name)] = clip.withVideo ? video.size() : 0;
        QString videoUrl;
        // Without an upload the address stays empty, and that empty "h264" is what marks the clip
        // as one without a video.
        if (clip.withVideo) {
            QCoro::Task<QString> uploadingVideo = CloudClient::upload(&cloud,
                objectPrefix + QStringLiteral("proxy/") + QLatin1String(clip.name)
                    + QStringLiteral(".mp4"),
                video, QStringLiteral("video/mp4"));
            videoUrl = co_await std::move(uploadingVideo);
        }
        QCoro::Task<QString> uploadingThumb = CloudClient::upload(&cloud,
            objectPrefix + QStringLiteral("thumbs/") + QLatin1String(clip.name)
                + QStringLiteral(".jpg"),
            thumb, QStringLiteral("image/jpeg"));
        const QString thumbUrl = co_await std::move(uploadingThumb);
        media[QLatin1String(clip.name)] = { videoUrl, thumbUrl };
    }
    // The graded clip's log proxy and its grade's LUT.
    QCoro::Task<QString> uploadingLog = CloudClient::upload(&cloud,
        objectPrefix + QStringLiteral("proxy/") + kGradedClip + QStringLiteral("_log.mp4"),
        makeLogProxy(o, folder, kGradedClip), QStringLiteral("video/mp4"));
    const QString logUrl = co_await std::move(uploadingLog);
    QCoro::Task<QString> uploadingLut = CloudClient::upload(&cloud,
        objectPrefix + QStringLiteral("LUTs/") + kGradedClip + QStringLiteral("_grade.cube"),
        gradeLut(), QStringLiteral("text/plain"));
    const QString lutUrl = co_await std::move(uploadingLut);

    // One batch for all that follows: 70 documents plus those of addBackupSeed, well under the
    // limit of 500 writes. Because the demo project's document is among them, a failure anywhere
    // before the commit leaves it missing, and the next start seeds anew.
    firebase::WriteBatch batch = db.batch();
    batch.set(db.document(QStringLiteral("companies/") + kCompanyId), company);
    QVariantMap companyUser = profile;
    companyUser.insert(QStringLiteral("companyId"), kCompanyId);
    batch.set(
        db.document(QStringLiteral("companies/%1/users/%2").arg(kCompanyId, uid)), companyUser);
    // Merged, so that a user record which is there already keeps its other fields. The company's
    // own user document above is replaced as a whole.
    batch.set(db.document(QStringLiteral("users/") + uid), user, firebase::SetOption::Merge);
    for (const SeedAccount *a : { &admin, &member }) {
        QVariantMap companyMember = profileOf(*a);
        companyMember.insert(QStringLiteral("companyId"), kCompanyId);
        batch.set(db.document(QStringLiteral("companies/%1/users/%2").arg(kCompanyId, a->uid)),
            companyMember);
        batch.set(db.document(QStringLiteral("users/") + a->uid),
            companyUserRecord(profileOf(*a), kCompanyId, now), firebase::SetOption::Merge);
    }
    // The project carries a copy of the company, which has no id field of its own, so the id is
    // added here.
    QVariantMap embedded = company;
    embedded.insert(QStringLiteral("id"), kCompanyId);
    batch.set(project,
        QVariantMap { { QStringLiteral("name"), QStringLiteral("Demo Project") },
            { QStringLiteral("client"), QStringLiteral("Kestrane Pictures") },
            { QStringLiteral("aspectRatio"), 1.77778 },
            { QStringLiteral("aspectRatioThumbnails"), 1.77778 },
            { QStringLiteral("createdOn"), iso(now.addDays(-3)) },
            { QStringLiteral("latestClipOn"), iso(now.addDays(-2)) },
            { QStringLiteral("users"), projectUsers }, { QStringLiteral("admins"), projectAdmins },
            { QStringLiteral("permissions"), QVariantList() },
            { QStringLiteral("disabledDates"), QVariantList() },
            { QStringLiteral("addWatermark"), true }, { QStringLiteral("mfaRequired"), false },
            { QStringLiteral("company"), embedded } });
    addMembers(batch, project);

    // Has to run in step with the rows of kClips: time code, rating and file size come from it.
    int index = 0;
    for (const DemoClip &clip : kClips) {
        const QString name = QLatin1String(clip.name);
        const QString videoUrl = media[name].first;
        const QString thumbUrl = media[name].second;
        // Number types are chosen on purpose, since Firestore tells integers from floating point:
        // counts and sizes are qint64, rates and lens values double. The library path takes the
        // last digit of the date, so "20240501" gives "Library/Day 1/".
        QVariantMap data { { QStringLiteral("name"), name },
            { QStringLiteral("scene"), QLatin1String(clip.scene) },
            { QStringLiteral("shot"), QLatin1String(clip.shot) },
            { QStringLiteral("take"), QLatin1String(clip.take) },
            { QStringLiteral("thumb"), thumbUrl }, { QStringLiteral("still"), thumbUrl },
            { QStringLiteral("date"), QLatin1String(clip.date) },
            { QStringLiteral("camera"), QLatin1String(clip.camera) },
            { QStringLiteral("circled"), clip.circled }, { QStringLiteral("hidden"), false },
            { QStringLiteral("timecode"), clipTimecode(index) },
            // As the Silverstack sync writes it: the library and the day's folder.
            { QStringLiteral("librarypath"),
                QStringLiteral("Library/Day %1/").arg(QLatin1String(clip.date).right(1)) },
            { QStringLiteral("reelname"), name.left(4) }, { QStringLiteral("h264"), videoUrl },
            { QStringLiteral("log"), QString() }, { QStringLiteral("waveform"), QString() },
            { QStringLiteral("ratingImported"), qint64(index % 5) },
            { QStringLiteral("description"),
                QStringLiteral("Scene %1, take %2")
                    .arg(QLatin1String(clip.scene), QLatin1String(clip.take)) },
            { QStringLiteral("note"),
                clip.circled ? QStringLiteral("Good take") : QStringLiteral("Focus soft") },
            { QStringLiteral("folder"), QLatin1String(clip.date) },
            { QStringLiteral("updated"), iso(now) }, { QStringLiteral("inPoint"), 0.0 },
            { QStringLiteral("mp4Size"), videoSizes[name] },
            { QStringLiteral("speechSegments"), QVariantList { QStringLiteral("0.5|2.0") } },
            { QStringLiteral("whitepointkelvin"), 5600.0 },
            { QStringLiteral("fstop"), QStringLiteral("2.8") },
            { QStringLiteral("tstop"), QStringLiteral("2.9") },
            { QStringLiteral("shutter"), 1.0 / 50.0 },
            { QStringLiteral("lens"), QStringLiteral("35mm") },
            { QStringLiteral("focallength"), 35.0 }, { QStringLiteral("focusdistance"), 2.5 },
            { QStringLiteral("asa"), 800.0 }, { QStringLiteral("sensorFps"), 25.0 },
            { QStringLiteral("fps"), 25.0 }, { QStringLiteral("duration"), 3.0 },
            { QStringLiteral("filesize"), qint64(1200000000 + index * 1000) } };
        // Just this clip gets a log proxy address and a grade; the others keep the empty "log" set
        // above. It comes before the writes, so that the list item is derived from the complete
        // data.
        if (name == kGradedClip) {
            data.insert(QStringLiteral("log"), logUrl);
            data.insert(
                QStringLiteral("lastUpdatedColorCorrection"), demoGrade(lutUrl, now.addDays(-1)));
        }
        const firebase::DocumentReference clipDoc
            = project.collection(QStringLiteral("clips")).document(name);
        batch.set(clipDoc, data);
        batch.set(project.collection(QStringLiteral("clips_basic")).document(name),
            clipListItem(name, data));
        // One comment, on the first clip, stored below the clip's document. document() without a
        // name makes a new id, and the "id" field is stored as null.
        if (index == 0) {
            batch.set(clipDoc.collection(QStringLiteral("comments")).document(),
                QVariantMap { { QStringLiteral("id"), QVariant() },
                    { QStringLiteral("userId"), uid },
                    { QStringLiteral("firstName"), QStringLiteral("Demo") },
                    { QStringLiteral("lastName"), QStringLiteral("User") },
                    { QStringLiteral("email"), email.toLower() },
                    { QStringLiteral("avatar"), QString() },
                    { QStringLiteral("date"), iso(now.addDays(-2)) },
                    { QStringLiteral("text"), QStringLiteral("Lovely light on this one.") } });
        }
        ++index;
    }

    // A bin with two clips and a comment on the first.
    const firebase::DocumentReference bin
        = project.collection(QStringLiteral("bins")).document(kBinId);
    // Only the demo user owns, reads and writes this bin; the company's administrator and member
    // are in none of its lists.
    batch.set(bin,
        QVariantMap { { QStringLiteral("name"), QStringLiteral("Selects day 1") },
            { QStringLiteral("description"), QStringLiteral("The circled takes of the first day") },
            { QStringLiteral("thumbnailUrl"), media[QStringLiteral("A001C001")].second },
            { QStringLiteral("createdAt"), iso(now.addDays(-2)) },
            { QStringLiteral("createdBy"), uid },
            { QStringLiteral("owners"), QVariantList { uid } },
            { QStringLiteral("readers"), QVariantList { uid } },
            { QStringLiteral("writers"), QVariantList { uid } } });
    // Local time without a zone, unlike the results of iso(). It is used just for the bin
    // comment's two times.
    const QString localNow
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The numbers are positions in kClips: 0 gives 10:10:00:00 and 2 gives 10:20:00:00, the time
    // codes these clips have in the project.
    for (const auto &[clipName, clipIndex] :
        { std::pair { "A001C001", 0 }, std::pair { "B001C001", 2 } }) {
        const QString name = QLatin1String(clipName);
        // The bin's clip is a document of its own, and the suffix keeps its id apart from the
        // project clip's. The comment below refers to it by this id.
        const QString binClipId = name + QStringLiteral("-bin");
        batch.set(bin.collection(QStringLiteral("clips")).document(binClipId),
            QVariantMap { { QStringLiteral("binId"), kBinId }, { QStringLiteral("name"), name },
                { QStringLiteral("description"), QStringLiteral("From the dailies") },
                { QStringLiteral("thumbnailUrl"), media[name].second },
                { QStringLiteral("clipUrl"),
                    QStringLiteral("gs://%1/%2proxy/%3.mp4").arg(o.bucket, objectPrefix, name) },
                { QStringLiteral("createdAt"), iso(now.addDays(-2)) },
                { QStringLiteral("updatedAt"), iso(now.addDays(-2)) },
                { QStringLiteral("createdBy"), uid }, { QStringLiteral("playbackFrameRate"), 25.0 },
                { QStringLiteral("timecode"), clipTimecode(clipIndex) },
                { QStringLiteral("speechSegments"), QVariantList { QStringLiteral("0.5|2.0") } } });
        // Comments on bin clips lie in the project's "comments" collection and find their clip
        // through "clipId" and "binId", whereas a comment on a project clip lies below the clip
        // itself.
        if (name == QStringLiteral("A001C001")) {
            batch.set(project.collection(QStringLiteral("comments")).document(),
                QVariantMap { { QStringLiteral("id"), QVariant() },
                    { QStringLiteral("clipId"), binClipId }, { QStringLiteral("userId"), uid },
                    { QStringLiteral("binId"), kBinId },
                    { QStringLiteral("firstName"), QStringLiteral("Demo") },
                    { QStringLiteral("lastName"), QStringLiteral("User") },
                    { QStringLiteral("email"), email.toLower() },
                    { QStringLiteral("avatar"), QString() },
                    { QStringLiteral("createdAt"), localNow },
                    { QStringLiteral("updatedAt"), localNow },
                    { QStringLiteral("text"),
                        QStringLiteral("Keep this one for the director's cut.") } });
        }
    }
    // The backup agent's reports.
    addBackupSeed(db, batch, project, uid, embedded, profile, now);

    // The projects of the other layouts, on the demo project's pictures.
    QStringList thumbs;
    // The map is sorted by clip name, so the pictures come in the order A001C001, A001C002,
    // A002C001, A002C002, B001C001 and not in the order of the table.
    for (const auto &[name, addresses] : media)
        thumbs.append(addresses.second);
    for (const LayoutProject &layout : kLayoutProjects) {
        const firebase::DocumentReference other
            = db.document(QStringLiteral("projects/") + QLatin1String(layout.id));
        batch.set(other,
            QVariantMap { { QStringLiteral("name"), QLatin1String(layout.name) },
                { QStringLiteral("client"), QStringLiteral("Kestrane Pictures") },
                { QStringLiteral("aspectRatio"), 1.77778 },
                { QStringLiteral("createdOn"), iso(now.addDays(-4)) },
                { QStringLiteral("users"), projectUsers },
                { QStringLiteral("admins"), projectAdmins },
                { QStringLiteral("permissions"), QVariantList() },
                { QStringLiteral("addWatermark"), false }, { QStringLiteral("mfaRequired"), false },
                { QStringLiteral("company"), embedded } });
        addMembers(batch, other);
        for (int day = 0; day < layout.days; ++day) {
            for (int n = 0; n < layout.clipsPerDay; ++n) {
                // Day and clip both count from 1 in the name: the third clip of the second day is
                // "C002C003".
                const QString name = QStringLiteral("C%1C%2")
                                         .arg(day + 1, 3, 10, QLatin1Char('0'))
                                         .arg(n + 1, 3, 10, QLatin1Char('0'));
                // Goes through the five pictures in turn across the days: in "Demo Days", day 2
                // and n 3 give (2 * 4 + 3) % 5 = 1, the second picture. No new media is made for
                // these projects.
                const QString thumb = thumbs.value((day * layout.clipsPerDay + n) % thumbs.size());
                // Empty scene and shot make the layouts without scenes, and an empty "h264" says
                // that there is no video. Day 0 is 20240503; cameras alternate, and every third
                // clip of a day is not circled.
                const QVariantMap data { { QStringLiteral("name"), name },
                    { QStringLiteral("scene"), QString() }, { QStringLiteral("shot"), QString() },
                    { QStringLiteral("take"), QString::number(n + 1) },
                    { QStringLiteral("thumb"), thumb }, { QStringLiteral("still"), thumb },
                    { QStringLiteral("date"),
                        QStringLiteral("202405%1").arg(3 + day, 2, 10, QLatin1Char('0')) },
                    { QStringLiteral("camera"), n % 2 ? QStringLiteral("B") : QStringLiteral("A") },
                    { QStringLiteral("circled"), n % 3 != 2 }, { QStringLiteral("hidden"), false },
                    { QStringLiteral("timecode"),
                        QStringLiteral("11:%1:00:00").arg(n, 2, 10, QLatin1Char('0')) },
                    { QStringLiteral("h264"), QString() }, { QStringLiteral("fps"), 25.0 } };
                batch.set(other.collection(QStringLiteral("clips")).document(name), data);
                batch.set(other.collection(QStringLiteral("clips_basic")).document(name),
                    clipListItem(name, data));
            }
        }
    }
    // Up to here nothing of the demo data is in Firestore; this commit writes the company, the
    // projects and their clips together.
    QCoro::Task<void> committing = batch.commit();
    co_await std::move(committing);
    qInfo("kestrane-cloud seed: the demo account %s, company with its administrator %s and member "
          "%s, project with %d clips and a bin, and %d projects of the other layouts",
        qPrintable(email), qPrintable(admin.email), qPrintable(member.email),
        int(std::size(kClips)), int(std::size(kLayoutProjects)));
    // After the commit, because the large project reads the demo project's clips from Firestore
    // and throws if it finds none with a video.
    QCoro::Task<> big = seedBigProject(db, kBigProjectId, uid, o.bucket, o.bigProjectClips);
    co_await std::move(big);
}

} // namespace kestrane::cloud
