/*
 * Turns the inotify events of one folder tree into FolderEvent values on a stream. Each
 * subscription builds an InotifyWatch, whose start() opens the inotify descriptor, watches the
 * root and the folders below it, and then lets a socket notifier call readEvents(). That reads all
 * pending records as one batch, resolves each watch descriptor to a path through folders_, and
 * adds, renames or drops folder watches as the tree changes. The function handed back to the
 * stream owns the watch, so releasing it stops everything.
 */
#include "files/folder_watcher.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace kestrane::files
{

QString FolderEvent::toString() const
{
    // Indexed by the value of kind, so the order must match the enumerators of FolderEvent::Kind,
    // and a new kind needs its name here.
    static const char *const names[]
        = { "Created", "Deleted", "Moved", "Modified", "ClosedAfterWrite" };
    QString text = QLatin1String(names[int(kind)]) + QLatin1Char(' ') + path;
    // The arrow is written even when the destination is empty, so a file that left the tree reads
    // "Moved /a/b -> " with a trailing space.
    if (kind == Kind::Moved)
        text += QStringLiteral(" -> ") + destination;
    if (isDirectory)
        text += QStringLiteral(" (folder)");
    return text;
}

FolderWatchError::FolderWatchError(const QString &message)
    : std::runtime_error(message.toStdString())
    , message_(message)
{
}

std::optional<qint64> changeTime(const QString &path)
{
    struct stat status {};
    // stat follows symbolic links, so a link answers with the change time of its target. Failures
    // other than a missing file, such as an unreadable parent folder, give none as well.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    // The cast makes the product 64 bits wide whatever the size of time_t; 5 s and 7 ns give
    // 5000000007.
    return qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
}

namespace
{

QString systemError(const QString &what, int error)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// One subscriber's watch: an inotify instance with a watch per folder of the tree.
class InotifyWatch : public std::enable_shared_from_this<InotifyWatch>
{
public:
    // cleanPath strips a trailing slash, so "/a/b/" becomes "/a/b" and joining an entry name with
    // '/' gives a single separator.
    InotifyWatch(async::StreamSink<FolderEvent> sink, QString root, FolderWatchOptions options)
        : sink_(std::move(sink))
        , root_(QDir::cleanPath(root))
        , options_(options)
    {
        // IN_ONLYDIR makes adding a watch fail if the path has meanwhile become something other
        // than a folder, and IN_EXCL_UNLINK silences files that are deleted but still open.
        mask_ = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
            | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
        // IN_ATTRIB belongs to this option too, so a mere permission change is reported as
        // Modified.
        if (options_.modifications)
            mask_ |= IN_MODIFY | IN_ATTRIB;
        if (options_.closesAfterWrite)
            mask_ |= IN_CLOSE_WRITE;
    }

    ~InotifyWatch()
    {
        // The watch may end from inside the notifier's own signal.
        if (notifier_) {
            // Deleting a QObject while it is emitting is not allowed, hence deleteLater. Until
            // then it must neither poll the descriptor closed below nor call the lambda, which
            // holds a raw this.
            notifier_->setEnabled(false);
            QObject::disconnect(notifier_.get(), nullptr, nullptr, nullptr);
            notifier_.release()->deleteLater();
        }
        // Closing the descriptor makes the kernel drop all its watches, so the folders need no
        // removal one by one.
        if (fd_ >= 0)
            ::close(fd_);
    }

    void start()
    {
        // Without IN_NONBLOCK the read loop in readAvailable() would block its thread once the
        // queue is empty.
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0)
            return fail(systemError(QStringLiteral("Cannot watch ") + root_, errno));
        if (!QFileInfo(root_).isDir())
            return fail(QStringLiteral("Cannot watch %1: no such folder").arg(root_));
        const int wd = addFolder(root_);
        if (wd < 0)
            return fail(systemError(QStringLiteral("Cannot watch ") + root_, errno));
        rootWatch_ = wd;
        // The root is watched before it is scanned, so an entry made during the scan still raises
        // an event. Nothing found here is reported, because it existed before the subscription.
        addContents(root_, false);
        // Changes made during the scan wait in the kernel's queue and are read once the event loop
        // runs.
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    }

private:
    struct RawEvent {
        int wd;
        uint32_t mask;
        uint32_t cookie;
        QString name;
    };

    void fail(const QString &message)
    {
        // The subscriber gets the error first and then the end of the stream.
        const async::StreamSink<FolderEvent> sink = sink_;
        sink.addError(std::make_exception_ptr(FolderWatchError(message)));
        sink.close();
    }

    int addFolder(const QString &path)
    {
        const int wd = ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), mask_);
        if (wd >= 0) {
            // inotify returns the same descriptor for a folder it already watches, so adding one
            // twice only refreshes its path.
            folders_[wd] = path;
        }
        return wd;
    }

    // Watches the folders below path; reports what they hold as created when `report`.
    void addContents(const QString &path, bool reportEntries)
    {
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QString entry = it.next();
            const QFileInfo info = it.fileInfo();
            // isDir() follows links, so linked folders are excluded explicitly; otherwise the scan
            // could leave the tree or run in circles.
            const bool folder = info.isDir() && !info.isSymLink();
            if (reportEntries) {
                // The folder's watch was set before this scan, so an entry made in between is both
                // found here and queued as IN_CREATE. The mark lets readEvents() skip that second
                // sighting.
                scanned_.insert(entry);
                report({ FolderEvent::Kind::Created, entry, {}, folder });
                if (!sink_.isActive())
                    return;
            }
            if (folder && addFolder(entry) >= 0)
                addContents(entry, reportEntries);
        }
    }

    // Forgets the watches of path and of everything below it.
    void dropFolders(const QString &path)
    {
        // The slash keeps siblings apart: dropping /r/a matches /r/a/b but not /r/ab.
        const QString prefix = path + QLatin1Char('/');
        for (auto it = folders_.begin(); it != folders_.end();) {
            if (it->second == path || it->second.startsWith(prefix)) {
                ::inotify_rm_watch(fd_, it->first);
                it = folders_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Answers whether the folder was watched.
    bool renameFolders(const QString &from, const QString &to)
    {
        // An inotify watch follows the folder itself through a rename, so only the stored paths
        // change: with /r/a renamed to /r/b, /r/a/c becomes /r/b plus "/c".
        const QString prefix = from + QLatin1Char('/');
        bool watched = false;
        for (auto &[wd, path] : folders_) {
            if (path == from) {
                path = to;
                watched = true;
            } else if (path.startsWith(prefix)) {
                path = to + path.mid(from.size());
            }
        }
        return watched;
    }

    void report(const FolderEvent &event)
    {
        if (event.kind == FolderEvent::Kind::Deleted || event.kind == FolderEvent::Kind::Moved)
            scanned_.remove(event.path); // a later creation of that path is a new one
        sink_.add(event);
    }

    // Drains the queue before anything is handled, so that readEvents() can look ahead for the
    // second half of a rename. The loop ends when read() has nothing left or fails.
    std::vector<RawEvent> readAvailable()
    {
        std::vector<RawEvent> events;
        alignas(struct inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
                events.push_back({ event->wd, event->mask, event->cookie,
                    event->len ? QFile::decodeName(event->name) : QString() });
                // len counts the padding after the name, so a name padded to 16 bytes makes a
                // record of 32 with its 16-byte header.
                offset += ssize_t(sizeof(struct inotify_event)) + event->len;
            }
        }
        return events;
    }

    void readEvents()
    {
        std::vector<RawEvent> events = readAvailable();
        // Marks the IN_MOVED_TO records already paired with their IN_MOVED_FROM, which would
        // otherwise be reported again as created.
        std::vector<bool> consumed(events.size(), false);
        const auto self = shared_from_this(); // the subscriber may cancel from a callback
        const async::StreamSink<FolderEvent> sink = sink_;
        for (size_t i = 0; i < events.size() && sink.isActive(); ++i) {
            if (consumed[i])
                continue;
            const RawEvent &event = events[i];
            // An overflow record belongs to no folder, so it has to be handled before the lookup.
            // The watch carries on after the error.
            if (event.mask & IN_Q_OVERFLOW) {
                sink.addError(std::make_exception_ptr(
                    FolderWatchError(QStringLiteral("Events below %1 were lost").arg(root_))));
                continue;
            }
            const auto folder = folders_.find(event.wd);
            // The kernel sends this last record for a watch that was removed or whose folder is
            // gone. After dropFolders() the entry is already erased, and the record is just
            // skipped.
            if (event.mask & IN_IGNORED) {
                if (folder != folders_.end())
                    folders_.erase(folder);
                if (event.wd == rootWatch_)
                    return sink.close();
                continue;
            }
            if (folder == folders_.end())
                continue;
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                if (event.wd == rootWatch_)
                    return sink.close();
                continue; // reported by the parent folder's watch
            }
            const QString path = folder->second + QLatin1Char('/') + event.name;
            const bool isFolder = event.mask & IN_ISDIR;
            if (event.mask & IN_CREATE) {
                if (scanned_.remove(path))
                    continue; // already reported when its folder was scanned
                report({ FolderEvent::Kind::Created, path, {}, isFolder });
                if (isFolder && sink.isActive() && addFolder(path) >= 0)
                    addContents(path, true);
            } else if (event.mask & IN_DELETE) {
                if (isFolder)
                    dropFolders(path);
                report({ FolderEvent::Kind::Deleted, path, {}, isFolder });
            } else if (event.mask & IN_MOVED_FROM) {
                QString destination;
                // Both halves of a rename carry the same cookie. If no partner follows in this
                // batch, or its folder is not watched, destination stays empty and the entry
                // counts as having left the tree.
                for (size_t j = i + 1; j < events.size(); ++j) {
                    if ((events[j].mask & IN_MOVED_TO) && events[j].cookie == event.cookie) {
                        const auto to = folders_.find(events[j].wd);
                        if (to != folders_.end())
                            destination = to->second + QLatin1Char('/') + events[j].name;
                        consumed[j] = true;
                        break;
                    }
                }
                bool unwatched = false;
                if (isFolder) {
                    if (destination.isEmpty())
                        dropFolders(path);
                    else
                        unwatched = !renameFolders(path, destination);
                }
                // A rename raises no IN_CREATE for the new name, so a mark left there by a scan
                // would swallow a later, real creation.
                scanned_.remove(destination);
                report({ FolderEvent::Kind::Moved, path, destination, isFolder });
                // A folder renamed before its own watch could start (moved in and on at once).
                if (unwatched && sink.isActive() && addFolder(destination) >= 0)
                    addContents(destination, true);
            } else if (event.mask & IN_MOVED_TO) {
                // Moved in from outside the tree.
                scanned_.remove(path);
                report({ FolderEvent::Kind::Created, path, {}, isFolder });
                // The kernel reports only the moved folder itself, so its contents have to come
                // from a scan.
                if (isFolder && sink.isActive() && addFolder(path) >= 0)
                    addContents(path, true);
            } else if (event.mask & IN_CLOSE_WRITE) {
                report({ FolderEvent::Kind::ClosedAfterWrite, path, {}, false });
            } else if (event.mask & (IN_MODIFY | IN_ATTRIB)) {
                report({ FolderEvent::Kind::Modified, path, {}, isFolder });
            }
        }
    }

    async::StreamSink<FolderEvent> sink_;
    QString root_;
    FolderWatchOptions options_;
    uint32_t mask_ = 0;
    int fd_ = -1;
    // Tells the end of the root, which closes the stream, from that of a subfolder; -1 until the
    // root is watched.
    int rootWatch_ = -1;
    std::unordered_map<int, QString> folders_;
    // Entries reported by a scan of a new folder whose own creation event may still come.
    QSet<QString> scanned_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

class InotifyFolderWatcher final : public FolderWatcher
{
public:
    async::Stream<FolderEvent> watch(QString root, FolderWatchOptions options) override
    {
        return async::Stream<FolderEvent>::create(
            [root, options](async::StreamSink<FolderEvent> sink) -> std::function<void()> {
                auto watch = std::make_shared<InotifyWatch>(sink, root, options);
                watch->start();
                // This function holds the lasting reference. When it is released inside a
                // callback, the copy taken in readEvents() keeps the watch alive until that
                // returns.
                return [watch]() mutable { watch.reset(); };
            });
    }
};

} // namespace

std::unique_ptr<FolderWatcher> makeSystemFolderWatcher()
{
    return std::make_unique<InotifyFolderWatcher>();
}

} // namespace kestrane::files
