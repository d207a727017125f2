#pragma once
// GETs whose body goes straight into a file, read from the network and written to the file on a
// thread of the fetcher's own with a network manager of its own: several large downloads at once
// then neither wait for the events of the caller's thread nor for each other's chunks. At most
// kBufferBytes of a body waits in memory, whatever the file's size.
//
//   http::FileFetcher fetcher;
//   const int status = co_await fetcher.fetch(address, path);
//
// One fetch at a time per fetcher; its manager keeps the connections for the next one. Make and
// await it on a thread with an event loop. The thread ends with the fetcher, or when the
// application is about to quit (a fetch still under way is then aborted).

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <QtGlobal>

#include <memory>

namespace kestrane::http
{

class FileFetcher
{
public:
    FileFetcher();
    // Aborts a fetch under way and waits for the thread's end.
    ~FileFetcher();
    FileFetcher(const FileFetcher &) = delete;
    FileFetcher &operator=(const FileFetcher &) = delete;

    // GET of address, its body written into path (made or emptied first); the answer's status,
    // whatever it is. A request that gets no answer, or whose body breaks off, throws HttpError;
    // a file that cannot be written throws std::runtime_error.
    QCoro::Task<int> fetch(QUrl address, QString path);
    // Aborts the fetch under way, if any (it then throws HttpError, kind Cancelled).
    void abort();
    // The bytes of the body that the fetch under way (or the last one) has written so far; may
    // be read while it runs.
    qint64 received() const;

    static constexpr qint64 kBufferBytes = 256 * 1024;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace kestrane::http
