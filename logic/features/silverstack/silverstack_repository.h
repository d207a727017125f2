#pragma once
// The Silverstack projects on this machine, found below the user's "Library/Application
// Support/Pomfort" folder and followed there.
//
// At start the databases "Silverstack{Lab,}{7,8}*/Project-*/*.psdb" below that folder are
// loaded side by side, each looked at once (a database found at start that has no project row,
// or cannot be read, is logged and left out without holding up the others), one project per id
// is kept (of two databases with the same id the one with the greater path) and the list is
// published; the lock folders ("*pslock*") mark their projects opened. From then on the folder
// tree is watched:
//
//   a database created        its project is loaded and appended (not deduplicated)
//   a database deleted/moved  its project is removed
//   "_TRASH_PROJECT" created  the project of that folder is removed
//   a lock folder created     the project is opened
//   a lock folder deleted     50 ms later the project is closed, unless the folder is back
//
// The watch starts before the first listing, and a project's lock folder is looked at again when
// its load ends, so that a lock made or removed while a database loads is not missed.
// When the support folder does not exist at start, "No Silverstack found" is logged and the list
// stays empty for good.

#include "async/clock.h"
#include "async/stream.h"
#include "features/silverstack/silverstack_project.h"
#include "files/folder_watcher.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace kestrane::silverstack
{

using SilverstackProjects = QList<SilverstackProject>;

struct SilverstackRepositoryOptions {
    QString home; // the value of $HOME when empty
    async::Clock *clock = nullptr; // the default clock when none
    files::FolderWatcher *watcher = nullptr; // the system's watcher when none
    // The loader of a database created while the folder is watched; SilverstackProject::load
    // (waiting for the project row, with its pauses on the clock) when none.
    std::function<QCoro::Task<SilverstackProject>(QString)> load;
    // The loader of a database found at start; when none, `load` if set, else
    // SilverstackProject::load without waiting for the project row.
    std::function<QCoro::Task<SilverstackProject>(QString)> loadFound;
};

class SilverstackRepository
{
public:
    using Options = SilverstackRepositoryOptions;

    explicit SilverstackRepository(Options options = {});
    ~SilverstackRepository();
    SilverstackRepository(const SilverstackRepository &) = delete;
    SilverstackRepository &operator=(const SilverstackRepository &) = delete;

    // The project lists, each passed on once no newer one came for 200 ms; a new listener first
    // gets the latest list. Every call gives a new stream.
    async::Stream<SilverstackProjects> projects() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// One project per id, in the order in which the ids first appear; of several projects with the
// same id the one with the greatest database path.
SilverstackProjects deduplicateProjects(const SilverstackProjects &projects);

} // namespace kestrane::silverstack
