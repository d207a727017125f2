/*
 * Hands out device tokens and passes messages to them through long polls. send() numbers a
 * message, appends it to the token's queue and emits messageQueued, which wakes the waiting polls;
 * each then reads its own queue through pending(). The token set is written to the data folder and
 * comes back with load(), while the queues live in memory. A message stays queued until a later
 * poll names its sequence number as received or newer messages push it out.
 */
#include "push_relay.h"

#include "crypto.h"
#include "errors.h"

#include <QCoroSignal>

namespace kestrane::cloud
{
namespace
{
const QString kTokensFile = QStringLiteral("push/tokens.json");
// Per token. The 101st waiting message pushes out the oldest, so a device that stays away loses
// the earliest ones first.
constexpr std::size_t kMaxQueued = 100;
constexpr int kMaxWaitSeconds = 30;
} // namespace

PushRelay::PushRelay(const DataFolder &folder, const ServerClock &clock, QString projectId)
    : m_folder(folder)
    , m_clock(clock)
    , m_projectId(std::move(projectId))
{
}

// Replaces the set in memory by the stored one. Without a readable file no token is known, and
// devices have to register again.
void PushRelay::load()
{
    m_tokens.clear();
    if (const std::optional<QJsonObject> stored = m_folder.readJson(kTokensFile)) {
        for (const QJsonValue &v : stored->value(QStringLiteral("tokens")).toArray())
            m_tokens.insert(v.toString());
    }
}

void PushRelay::save() const
{
    QJsonArray tokens;
    for (const QString &t : m_tokens)
        tokens.append(t);
    m_folder.writeJson(kTokensFile, QJsonObject { { QStringLiteral("tokens"), tokens } }, true);
}

// The handlers keep a bare this, so the relay must live as long as the router can call them. Each
// request is moved into its coroutine, which owns it across the waits.
void PushRelay::addRoutes(Router &router)
{
    router.add("POST", QStringLiteral("/push/v1/register"),
        [this](Request r) { return registerDevice(std::move(r)); });
    router.add(
        "GET", QStringLiteral("/push/v1/poll"), [this](Request r) { return poll(std::move(r)); });
    router.add("POST", QStringLiteral("/push/v1/send"),
        [this](Request r) { return sendRoute(std::move(r)); });
}

QString PushRelay::send(
    const QString &token, const QJsonObject &data, const QJsonObject &notification)
{
    // Tested before m_queues is touched, so an unknown token gets no queue. The empty result is
    // what sendRoute() turns into its 404.
    if (!m_tokens.contains(token))
        return {};
    const QString messageId = randomId(20);
    QJsonObject json { { QStringLiteral("messageId"), messageId }, { QStringLiteral("data"), data },
        { QStringLiteral("sentTime"), QString::number(m_clock.nowMilliseconds()) } };
    if (!notification.isEmpty())
        json.insert(QStringLiteral("notification"), notification);
    // One counter serves all tokens: one may receive 1 and 3 and another 2. Gaps do no harm, since
    // a poll only asks for numbers above its own.
    const qint64 sequence = m_nextSequence++;
    json.insert(QStringLiteral("sequence"), QString::number(sequence));
    std::deque<Message> &queue = m_queues[token];
    queue.push_back(Message { sequence, json });
    while (queue.size() > kMaxQueued)
        queue.pop_front();
    // Emitted only once the message is queued, because a woken poll may read the queue right away
    // and would otherwise find nothing and go on waiting.
    Q_EMIT messageQueued(token);
    return messageId;
}

// Copies the messages and leaves them queued, so a device that lost an answer gets them again by
// repeating the poll with the same number.
QJsonArray PushRelay::pending(const QString &token, qint64 after) const
{
    QJsonArray messages;
    auto it = m_queues.find(token);
    if (it == m_queues.end())
        return messages;
    for (const Message &m : it->second) {
        if (m.sequence > after)
            messages.append(m.json);
    }
    return messages;
}

QCoro::Task<Response> PushRelay::registerDevice(Request request)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString existing = body.value(QStringLiteral("token")).toString();
    if (!existing.isEmpty() && m_tokens.contains(existing))
        co_return Response::json({ { QStringLiteral("token"), existing } });
    // A token the relay does not know is not adopted; the device gets a fresh one, saved before
    // the answer goes out.
    const QString token = QString::fromLatin1(base64Url(randomBytes(32)));
    m_tokens.insert(token);
    save();
    co_return Response::json({ { QStringLiteral("token"), token } });
}

QCoro::Task<Response> PushRelay::poll(Request request)
{
    const QString token = request.queryValue(QStringLiteral("token"));
    if (!m_tokens.contains(token))
        co_return googleError(404, QStringLiteral("UNREGISTERED"));
    // A missing or unreadable number gives 0, below the first sequence number 1, so nothing is
    // forgotten. A wait of 120 becomes 30, and a negative or missing one 0, which answers at once.
    const qint64 after = request.queryValue(QStringLiteral("after")).toLongLong();
    const int wait
        = std::clamp(request.queryValue(QStringLiteral("wait")).toInt(), 0, kMaxWaitSeconds);
    // Messages up to `after` reached the device: forget them.
    if (auto it = m_queues.find(token); it != m_queues.end()) {
        // Numbers rise along the queue, so the loop can stop at the first larger one. With 4, 5
        // and 7 queued and after = 5, it drops 4 and 5 and leaves 7.
        while (!it->second.empty() && it->second.front().sequence <= after)
            it->second.pop_front();
    }
    QJsonArray messages = pending(token, after);
    if (messages.isEmpty() && wait > 0) {
        QPointer<PushRelay> self(this);
        // Fixed once for the whole poll, because messages for other tokens wake it too. Woken by
        // one after 12 of 30 seconds, it waits 18 more; a fresh wait each time could go on without
        // end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait);
        while (self && messages.isEmpty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            const std::optional<QString> woken
                = co_await qCoro(this, &PushRelay::messageQueued, left);
            if (!woken || !self)
                break;
            if (*woken == token)
                messages = pending(token, after);
        }
        if (!self)
            co_return Response::text(QStringLiteral("shutting down"), 503);
        // Tested again because load() may have replaced the tokens during the wait.
        if (!m_tokens.contains(token))
            co_return googleError(404, QStringLiteral("UNREGISTERED"));
    }
    // Starts at after, so an empty answer returns the device's own number to poll with next. With
    // after = 5 and messages 7 and 9 it becomes 9.
    qint64 last = after;
    for (const QJsonValue &m : messages)
        last = std::max(
            last, m.toObject().value(QStringLiteral("sequence")).toString().toLongLong());
    co_return Response::json({ { QStringLiteral("messages"), messages },
        { QStringLiteral("last"), QString::number(last) } });
}

QCoro::Task<Response> PushRelay::sendRoute(Request request)
{
    if (!request.fromOwner())
        co_return googleError(
            403, QStringLiteral("The push relay takes messages from its administrator only"));
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body)
        co_return googleError(400, QStringLiteral("The body is not a JSON object"));
    const QJsonObject data = body->value(QStringLiteral("data")).toObject();
    // Every value is checked before anything is queued, so one that is not a text refuses the
    // whole message.
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (!it.value().isString())
            co_return googleError(400,
                QStringLiteral("Invalid value at 'message.data[%1].value' (TYPE_STRING)")
                    .arg(it.key()));
    }
    const QString token = body->value(QStringLiteral("token")).toString();
    const QString id = send(token, data, body->value(QStringLiteral("notification")).toObject());
    if (id.isEmpty())
        co_return googleError(404, QStringLiteral("UNREGISTERED"));
    co_return Response::json({ { QStringLiteral("name"),
        QStringLiteral("projects/%1/messages/%2").arg(m_projectId, id) } });
}

} // namespace kestrane::cloud
