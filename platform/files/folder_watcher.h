#pragma once
// Watching a folder tree for changes, and reading a file's change time.
//
// FolderWatcher::watch(root) is a stream of the changes below root, at any depth: every
// subscriber gets its own watch, which starts when it subscribes and ends when it cancels.
// Folders that appear below root (made or moved in) are watched from then on; what a new folder
// already holds when its watch starts is reported as created, so that a tree made in one go
// (mkdir -p a/b && touch a/b/c) is seen whole. The paths of events are absolute: root as given
// followed by the relative path.
//
//   Created           a file or folder was made or moved in from outside the tree
//   Deleted           a file or folder was removed
//   Moved             a file or folder was renamed; `destination` is its new path, or empty
//                     when it left the watched tree
//   Modified          a file's content or attributes changed (only when asked for)
//   ClosedAfterWrite  a file that was open for writing was closed (only when asked for)
//
// The stream delivers an error (FolderWatchError) when root cannot be watched, or when the
// system dropped events because too many came at once; it ends (done) when root itself is
// deleted or moved. Events arrive on the subscriber's thread, which must run an event loop.

#include "async/stream.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kestrane::files
{

struct FolderEvent {
    enum class Kind { Created, Deleted, Moved, Modified, ClosedAfterWrite };

    Kind kind = Kind::Created;
    QString path;
    QString destination; // Moved: the new path, empty when it left the tree
    bool isDirectory = false;

    bool operator==(const FolderEvent &) const = default;
    // "Created /a/b (folder)", "Moved /a/b -> /a/c"
    QString toString() const;
};

class FolderWatchError : public std::runtime_error
{
public:
    explicit FolderWatchError(const QString &message);
    const QString &message() const { return message_; }

private:
    QString message_;
};

struct FolderWatchOptions {
    bool modifications = false; // report Modified
    bool closesAfterWrite = false; // report ClosedAfterWrite
};

class FolderWatcher
{
public:
    virtual ~FolderWatcher() = default;
    virtual async::Stream<FolderEvent> watch(QString root, FolderWatchOptions options = {}) = 0;
};

// The watcher of this system (Linux: inotify with one watch per folder).
std::unique_ptr<FolderWatcher> makeSystemFolderWatcher();

// A file's status change time in nanoseconds since 1970 (ctime: changes of content or
// attributes), read synchronously; none when the file does not exist.
std::optional<qint64> changeTime(const QString &path);

} // namespace kestrane::files
