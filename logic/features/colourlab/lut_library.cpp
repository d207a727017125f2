/*
 * Answers requests for a LUT by address, with one fetch and one parse for each address. load()
 * replies at once from a stored result, or queues the caller and, for the first one, starts run(),
 * which fetches, parses, stores the result and answers the queue. Failures are stored like
 * successes, so they are not tried again.
 */
#include "features/colourlab/lut_library.h"

#include "async/tasks.h"
#include "logging/logger.h"
#include "utils/loggers.h"

#include <QUrl>

#include <exception>

namespace kestrane::colourlab
{
namespace
{

// The address without its query, which may carry an access token.
QString loggable(const QString &address)
{
    return QUrl(address).toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

} // namespace

LutLibrary::LutLibrary(Fetch fetch)
    : m_fetch(std::move(fetch))
{
}

// Dropping m_alive makes the weak pointers in pending runs expire, which is how they learn to
// stop.
LutLibrary::~LutLibrary() = default;

void LutLibrary::load(
    const QString &address, QObject *context, std::function<void(const Result &)> done)
{
    std::shared_ptr<Entry> &entry = m_entries[address];
    if (entry && entry->result) {
        done(*entry->result);
        return;
    }
    const bool first = !entry;
    if (first)
        entry = std::make_shared<Entry>();
    // Queued before the fetch starts, because run() may finish, and answer, before load() returns.
    entry->waiting.emplace_back(QPointer<QObject>(context), std::move(done));
    if (first) {
        ++m_fetches;
        async::startDetached(run(address, entry));
    }
}

// Both parameters are taken by value, as the coroutine can outlive the caller's variables and the
// library's table.
QCoro::Task<void> LutLibrary::run(QString address, std::shared_ptr<Entry> entry)
{
    const std::weak_ptr<bool> alive = m_alive;
    Result result;
    try {
        // Thrown so that it takes the same path as a failed fetch: logged, stored and answered.
        if (address.isEmpty())
            throw std::runtime_error("the grade names no LUT");
        // A copy in this frame: a coroutine lambda's captures live in the function object, which
        // must outlive the fetch even when the library goes first.
        const Fetch fetch = m_fetch;
        auto fetching = fetch(address);
        const QByteArray bytes = co_await std::move(fetching);
        if (alive.expired())
            co_return;
        // CubeFormatError is a std::exception too; without this inner handler the outer one would
        // report a bad file as a failed fetch.
        try {
            result.lut = std::make_shared<const GradeLut>(CubeLut::parse(bytes));
        } catch (const CubeFormatError &e) {
            result.error = QStringLiteral("The LUT ") + loggable(address)
                + QStringLiteral(" is not a 3D LUT of the .cube format (")
                + QString::fromUtf8(e.what()) + QStringLiteral("); the clip plays ungraded");
        }
    } catch (const std::exception &e) {
        if (alive.expired())
            co_return;
        result.error = QStringLiteral("The LUT ") + loggable(address)
            + QStringLiteral(" could not be fetched (") + QString::fromUtf8(e.what())
            + QStringLiteral("); the clip plays ungraded");
    }
    if (!result.lut)
        utils::logger(utils::kClipDetailLogger).warning(result.error);
    // Stored before the callbacks run, so one that loads the same address again is answered at
    // once. The queue is moved out so that no callback can change the list being walked.
    entry->result = result;
    const auto waiting = std::move(entry->waiting);
    entry->waiting.clear();
    for (const auto &[context, done] : waiting) {
        // A callback may destroy the library; the waiters after it then get no answer.
        if (alive.expired())
            co_return;
        if (context)
            done(result);
    }
}

} // namespace kestrane::colourlab
