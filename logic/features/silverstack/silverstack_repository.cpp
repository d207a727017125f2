/*
 * Keeps a list of the project databases below a support folder and publishes a copy after each
 * change. At start it sets up the watch, loads what is already there side by side, publishes, and
 * then works through the events that came meanwhile; later events are handled directly. The
 * coroutines hold the shared state by shared_ptr, so it can outlive the repository, and they check
 * a stop flag before they change the list. No lock guards the state, so events, loads and waits
 * must resume on one thread.
 */
#include "features/silverstack/silverstack_repository.h"

#include "async/clock_wait.h"
#include "async/tasks.h"
#include "async/uncaught_error.h"
#include "logging/logger.h"
#include "utils/loggers.h"

#include <QDir>
#include <QFileInfo>

#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace kestrane::silverstack
{
namespace
{

using namespace std::chrono_literals;

logging::Logger &silverstackRepositoryLog()
{
    return utils::logger(utils::kSilverstackRepositoryLogger);
}

QCoro::Task<> pause(async::Clock *clock, std::chrono::milliseconds duration)
{
    co_await async::ClockWait(*clock, duration);
}

// project.psdb.pslock becomes project.psdb. A dot in a folder name does not count: /a.b/lock has
// its last dot at 2 and its last slash at 4 and stays whole.
QString withoutLastExtension(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return dot > slash ? path.left(dot) : path;
}

// The three patterns below the root; a "*" does not cross a "/".
class Patterns
{
public:
    explicit Patterns(QString root)
        : root_(std::move(root))
    {
    }

    bool database(const QString &path) const
    {
        const QStringList p = parts(path);
        return !p.isEmpty() && p.at(2).endsWith(QLatin1String(".psdb"));
    }
    // Matches the text anywhere in the name, for files as well as folders; isLockFolder() is
    // stricter and wants a folder.
    bool lock(const QString &path) const
    {
        const QStringList p = parts(path);
        return !p.isEmpty() && p.at(2).contains(QLatin1String("pslock"));
    }
    bool trash(const QString &path) const
    {
        const QStringList p = parts(path);
        return !p.isEmpty() && p.at(2) == u"_TRASH_PROJECT";
    }

    // Silverstack, then an optional Lab, then 7 or 8 as the next character: Silverstack8 and
    // SilverstackLab7 pass, Silverstack alone and Silverstack6 do not. What follows the digit is
    // not looked at.
    static bool supportFolder(const QString &name)
    {
        if (!name.startsWith(QLatin1String("Silverstack")))
            return false;
        QStringView rest = QStringView(name).mid(11);
        if (rest.startsWith(QLatin1String("Lab")))
            rest = rest.mid(3);
        return !rest.isEmpty() && (rest.front() == u'7' || rest.front() == u'8');
    }
    static bool projectFolder(const QString &name)
    {
        return name.startsWith(QLatin1String("Project-"));
    }

    // The entries of every project folder that the predicate takes, in name order.
    QStringList list(bool (Patterns::*matches)(const QString &) const) const
    {
        QStringList found;
        const QDir root(root_);
        for (const QString &support :
            root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            if (!supportFolder(support))
                continue;
            const QDir supportDir(root.filePath(support));
            for (const QString &project : supportDir.entryList(
                     QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
                if (!projectFolder(project))
                    continue;
                const QDir projectDir(supportDir.filePath(project));
                for (const QString &entry : projectDir.entryList(
                         QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDir::Name)) {
                    const QString path = projectDir.filePath(entry);
                    if ((this->*matches)(path))
                        found.append(path);
                }
            }
        }
        return found;
    }

private:
    // [support folder, project folder, entry] of a path that lies at that depth and in folders
    // of those names; empty otherwise.
    QStringList parts(const QString &path) const
    {
        // The slash after the root is required so that a sibling whose name merely begins like the
        // root is not taken; the size test comes first to keep at() in range.
        if (!path.startsWith(root_) || path.size() <= root_.size() || path.at(root_.size()) != u'/')
            return {};
        const QStringList p = path.mid(root_.size() + 1).split(QLatin1Char('/'));
        if (p.size() != 3 || !supportFolder(p.at(0)) || !projectFolder(p.at(1))
            || p.at(2).isEmpty())
            return {};
        return p;
    }

    QString root_;
};

bool isLockFolder(const QString &dbPath)
{
    return QFileInfo(dbPath + QStringLiteral(".pslock")).isDir();
}

} // namespace

// Keeps one project for each id: the one with the greatest path as text. For A under Silverstack7,
// B, and A under Silverstack8 the result is A from Silverstack8, then B, because an id keeps the
// place where it was first met.
SilverstackProjects deduplicateProjects(const SilverstackProjects &projects)
{
    QStringList order;
    std::map<QString, SilverstackProject> kept;
    for (const SilverstackProject &project : projects) {
        const auto it = kept.find(project.id);
        if (it == kept.end()) {
            order.append(project.id);
            kept.emplace(project.id, project);
        } else if (it->second.dbPath() < project.dbPath()) {
            it->second = project;
        }
    }
    SilverstackProjects result;
    for (const QString &id : order)
        result.append(kept.at(id));
    return result;
}

// Owned by the repository and by the coroutines still running. start() calls shared_from_this(),
// so the object must be in a shared_ptr before that.
struct SilverstackRepository::State : std::enable_shared_from_this<State> {
    QString root;
    async::Clock *clock = nullptr;
    // Set only when the options bring no watcher. It is declared before watch, and members are
    // destroyed in reverse, so the subscription goes before the watcher it came from.
    std::unique_ptr<files::FolderWatcher> ownWatcher;
    files::FolderWatcher *watcher = nullptr;
    std::function<QCoro::Task<SilverstackProject>(QString)> load;
    std::function<QCoro::Task<SilverstackProject>(QString)> loadFound;

    SilverstackProjects list;
    // Empty until the first publish(), which lets projects() tell a list not yet known from an
    // empty one.
    std::optional<SilverstackProjects> latest;
    async::StreamController<SilverstackProjects> publisher;
    async::Subscription watch;
    bool starting = true;
    bool stopped = false;
    std::deque<files::FolderEvent> waiting; // events that came during the first listing

    Patterns patterns() const { return Patterns(root); }

    // Hands a copy of the list to the listeners.
    void publish()
    {
        latest = list;
        publisher.add(*latest);
    }

    QCoro::Task<> start()
    {
        const auto self = shared_from_this();
        if (!QFileInfo(root).isDir()) {
            silverstackRepositoryLog().info(QStringLiteral("No Silverstack found"));
            publish();
            co_return;
        }
        // The watch starts first: what happens while the databases load is handled afterwards.
        const std::weak_ptr<State> weak = self;
        // The listener holds the state weakly: the state owns the subscription, and a strong
        // pointer here would close a cycle.
        watch = watcher->watch(root).listen([weak](const files::FolderEvent &event) {
            if (const auto s = weak.lock())
                s->onEvent(event);
        });

        const Patterns p = patterns();
        auto loading = loadAll(self, p.list(&Patterns::database));
        const SilverstackProjects loaded = co_await loading;
        if (stopped)
            co_return;
        list = deduplicateProjects(loaded);
        for (SilverstackProject &project : list)
            project.opened = isLockFolder(project.dbPath()); // as it is now, after the loads
        publish();
        for (const QString &lock : p.list(&Patterns::lock))
            open(withoutLastExtension(lock));

        starting = false;
        while (!waiting.empty() && !stopped) {
            const files::FolderEvent event = waiting.front();
            waiting.pop_front();
            // handle() throws when a trash entry has no database beside it; unguarded, that would
            // end the loop and drop the rest of the queue.
            async::invokeGuarded([&] { handle(event); });
        }
    }

    // The databases found at start, loaded side by side; the projects in the order of the paths.
    // A database that fails is logged and left out.
    static QCoro::Task<SilverstackProjects> loadAll(std::shared_ptr<State> s, QStringList paths)
    {
        struct Loads {
            std::vector<std::optional<SilverstackProject>> projects;
            qsizetype pending = 0;
            async::StreamController<bool> ended;
        };
        const auto loads = std::make_shared<Loads>();
        loads->projects.resize(size_t(paths.size()));
        loads->pending = paths.size();
        // Subscribed before the loads start: one that ends without suspending could otherwise
        // signal before there is a listener.
        auto allEnded = async::firstValue(loads->ended.stream());
        for (qsizetype i = 0; i < paths.size(); ++i) {
            // The lambda captures nothing and takes its data as parameters, which are copied into
            // the coroutine's frame; captures would be gone with the lambda object once this
            // statement ends.
            async::startDetached([](std::shared_ptr<State> s, std::shared_ptr<Loads> loads,
                                     QString path, qsizetype i) -> QCoro::Task<> {
                // A failure leaves the slot empty and goes on to the countdown. If it escaped,
                // pending would stay above zero and loadAll() would wait without end.
                try {
                    auto loading = s->loadFound(path);
                    loads->projects[size_t(i)] = co_await loading;
                } catch (const SilverstackProjectException &e) {
                    silverstackRepositoryLog().warning(e.toString());
                } catch (const std::exception &e) {
                    silverstackRepositoryLog().warning(QStringLiteral("Failed to load ") + path + QStringLiteral(": ")
                        + QString::fromUtf8(e.what()));
                }
                // Three paths count 3, 2, 1, 0; the last to finish, whichever it is, gives the
                // signal.
                if (--loads->pending == 0)
                    loads->ended.add(true);
            }(s, loads, paths.at(i), i));
        }
        if (!paths.isEmpty())
            co_await std::move(allEnded);
        SilverstackProjects loaded;
        for (std::optional<SilverstackProject> &project : loads->projects)
            if (project)
                loaded.append(std::move(*project));
        co_return loaded;
    }

    void onEvent(const files::FolderEvent &event)
    {
        if (stopped)
            return;
        // A change made now would be lost when start() assigns the loaded list, so the event is
        // queued.
        if (starting)
            waiting.push_back(event);
        else
            handle(event);
    }

    void handle(const files::FolderEvent &event)
    {
        using Kind = files::FolderEvent::Kind;
        const Patterns p = patterns();
        const QString &path = event.path;
        // A move takes the old path off the list here; its destination is checked at the end of
        // the function, whichever branch ran. Creation loads detached, so the project joins the
        // list later.
        if (p.database(path)) {
            if (event.kind == Kind::Created)
                async::startDetached(create(shared_from_this(), path));
            else if (event.kind == Kind::Deleted || event.kind == Kind::Moved)
                remove(path);
        } else if (p.trash(path)) {
            if (event.kind == Kind::Created) {
                const QDir folder = QFileInfo(path).dir();
                const QStringList databases
                    = folder.entryList({ QStringLiteral("*.psdb") }, QDir::Files, QDir::Name);
                if (databases.isEmpty())
                    throw std::runtime_error("No project database beside " + path.toStdString());
                remove(folder.filePath(databases.first()));
            }
        } else if (p.lock(path)) {
            if (event.kind == Kind::Created)
                open(withoutLastExtension(path));
            else if (event.kind == Kind::Deleted)
                async::startDetached(close(shared_from_this(), withoutLastExtension(path)));
        }
        // A database renamed into place inside the tree is a new one.
        if (event.kind == Kind::Moved && p.database(event.destination))
            async::startDetached(create(shared_from_this(), event.destination));
    }

    static QCoro::Task<> create(std::shared_ptr<State> s, QString path)
    {
        auto loading = s->load(path);
        SilverstackProject project = co_await loading;
        if (s->stopped)
            co_return;
        // Deleted while it loaded, or loaded twice (several events for one file).
        if (!QFileInfo::exists(path))
            co_return;
        // Checked after the wait, since two loads of one file can run at the same time. No
        // co_await lies between this and the append, so the second one finds the first's entry.
        for (const SilverstackProject &known : s->list)
            if (known.dbPath() == path)
                co_return;
        project.opened = isLockFolder(path); // a lock made or removed while it loaded
        silverstackRepositoryLog().info(QStringLiteral("Created ") + project.toString());
        s->list.append(project);
        s->publish();
    }

    void remove(const QString &dbPath)
    {
        for (qsizetype i = 0; i < list.size();) {
            if (list.at(i).dbPath() == dbPath) {
                silverstackRepositoryLog().info(QStringLiteral("Deleted ") + list.at(i).toString());
                // The next element moves into index i, so i is not advanced.
                list.removeAt(i);
                publish();
            } else {
                ++i;
            }
        }
    }

    void open(const QString &dbPath)
    {
        for (SilverstackProject &project : list) {
            if (project.dbPath() == dbPath) {
                project.opened = true;
                silverstackRepositoryLog().info(QStringLiteral("Opened ") + project.toString());
                publish();
            }
        }
    }

    static QCoro::Task<> close(std::shared_ptr<State> s, QString dbPath)
    {
        // Gives a lock that is removed and made again time to come back. Gone at 0 ms and back at
        // 30 ms, it is found below and the project stays open.
        auto waiting = pause(s->clock, 50ms);
        co_await waiting;
        if (s->stopped || isLockFolder(dbPath))
            co_return; // back within the 50 ms: the project stays open
        for (SilverstackProject &project : s->list) {
            if (project.dbPath() == dbPath) {
                project.opened = false;
                silverstackRepositoryLog().info(QStringLiteral("Closed ") + project.toString());
                s->publish();
            }
        }
    }
};

SilverstackRepository::SilverstackRepository(Options options)
    : state_(std::make_shared<State>())
{
    State &s = *state_;
    QString home = options.home.isEmpty() ? qEnvironmentVariable("HOME") : options.home;
    // cleanPath() folds the double slash when home ends in one; Patterns compares the root as
    // text, so its form matters.
    s.root = QDir::cleanPath(home + QStringLiteral("/Library/Application Support/Pomfort"));
    s.clock = options.clock ? options.clock : &async::defaultClock();
    if (options.watcher) {
        s.watcher = options.watcher;
    } else {
        s.ownWatcher = files::makeSystemFolderWatcher();
        s.watcher = s.ownWatcher.get();
    }
    // The order of choice is loadFound, load, then the default. load is copied here since it is
    // moved from further down.
    if (options.loadFound)
        s.loadFound = std::move(options.loadFound);
    else if (options.load)
        s.loadFound = options.load;
    else
        s.loadFound = [](QString path) {
            // Found at start, the database is complete: a missing project row is not waited for.
            SilverstackProject::LoadOptions load;
            load.rowWaitLimit = std::chrono::milliseconds(0);
            return SilverstackProject::load(std::move(path), std::move(load));
        };
    if (options.load) {
        s.load = std::move(options.load);
    } else {
        async::Clock *clock = s.clock;
        s.load = [clock](QString path) {
            SilverstackProject::LoadOptions load;
            load.pause = [clock](std::chrono::milliseconds d) { return pause(clock, d); };
            return SilverstackProject::load(std::move(path), std::move(load));
        };
    }
    // Comes last, because start() runs up to its first suspension right here and needs root,
    // clock, watcher and loaders set.
    async::startDetached(s.start());
}

SilverstackRepository::~SilverstackRepository()
{
    // Running coroutines still hold the state and see this flag when they resume; cancelling the
    // watch ends the events.
    state_->stopped = true;
    state_->watch.cancel();
}

async::Stream<SilverstackProjects> SilverstackRepository::projects() const
{
    const std::weak_ptr<State> weak = state_;
    const async::Stream<SilverstackProjects> replayed(
        [weak](async::Observer<SilverstackProjects> observer) {
            // Looked up at subscription, not when projects() is called, so a listener starts with
            // the list of that moment. Once the state is gone it gets an empty subscription.
            const auto s = weak.lock();
            if (!s)
                return async::Subscription();
            const async::Stream<SilverstackProjects> published = s->publisher.stream();
            return (s->latest ? published.startWith(*s->latest) : published)
                .subscribe(std::move(observer));
        });
    // Changes that follow each other within 200 ms reach a listener as one: lists published at 0,
    // 50 and 100 ms arrive as the last of them at 300 ms. The replayed list waits as well.
    return replayed.debounce(200ms, state_->clock);
}

} // namespace kestrane::silverstack
