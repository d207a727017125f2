/*
 * Fetches a list of releases over HTTP and tells the registered handlers about the newest one that
 * suits the running program. Control enters through checkForUpdates, which starts check as a
 * detached task; check resolves the address, downloads the document and passes it through
 * parseFeed and newestUpdate before report calls the handlers. Network and feed failures end in a
 * log line and an empty result. The flag m_checking stays set from just before the request until
 * the coroutine ends, and the object must be held by a shared_ptr because the background task
 * takes a share of it.
 */
#include "updates/update_service.h"

#include "async/tasks.h"
#include "config/settings.h"
#include "kestrane_version.h"
#include "shell_log.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kestrane::shell::updates
{
namespace
{

// Milliseconds without transferred data before Qt aborts the request; the reply then finishes with
// an error, so a silent server does not leave m_checking set.
constexpr int kTransferTimeoutMs = 30000;

std::optional<QVersionNumber> parseVersion(const QString &text)
{
    // fromString stops at the first character it cannot use and stores its index in suffix. For
    // "1.2.0-rc1" that is 5 of 9 characters, so the text is refused instead of passing as 1.2.0.
    qsizetype suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &suffix);
    if (version.isNull() || suffix != text.size())
        return std::nullopt;
    return version;
}

} // namespace

std::vector<FeedItem> parseFeed(const QByteArray &document)
{
    QJsonParseError error {};
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        throw FeedError("The update feed is not JSON: " + error.errorString().toStdString());
    if (!json.isObject() || !json.object().value(QStringLiteral("items")).isArray())
        throw FeedError("The update feed has no list \"items\"");

    std::vector<FeedItem> items;
    const QJsonArray array = json.object().value(QStringLiteral("items")).toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // An entry of another type gives an empty object, so the lookups below yield undefined
        // values and the item is skipped.
        const QJsonObject object = array.at(i).toObject();
        const QJsonValue version = object.value(QStringLiteral("version"));
        const QJsonValue channel = object.value(QStringLiteral("channel"));
        const QJsonValue url = object.value(QStringLiteral("url"));
        const auto parsed = version.isString() ? parseVersion(version.toString()) : std::nullopt;
        const bool channelOk = channel.isUndefined() || channel.isNull() || channel.isString();
        const bool urlOk = url.isUndefined() || url.isNull() || url.isString();
        if (!array.at(i).isObject() || !parsed || !channelOk || !urlOk) {
            qCWarning(lcShell) << "Skipping malformed item" << i << "of the update feed";
            continue;
        }
        // A missing or null channel becomes an empty string, the default channel; a missing url
        // leaves an empty QUrl in the item.
        items.push_back(
            FeedItem { *parsed, channel.toString(), QUrl(url.toString(), QUrl::StrictMode) });
    }
    return items;
}

std::optional<FeedItem> newestUpdate(const std::vector<FeedItem> &items,
    const QVersionNumber &current, const QStringList &allowedChannels)
{
    std::optional<FeedItem> best;
    for (const FeedItem &item : items) {
        if (!item.channel.isEmpty() && !allowedChannels.contains(item.channel))
            continue;
        if (item.version <= current)
            continue;
        // The strict comparison keeps the first of two items with equal versions.
        if (!best || item.version > best->version)
            best = item;
    }
    return best;
}

std::shared_ptr<UpdateService> UpdateService::create(const QString &currentVersion)
{
    return std::shared_ptr<UpdateService>(new UpdateService(currentVersion));
}

// Text with no leading number gives a null version, which every item from parseFeed exceeds.
UpdateService::UpdateService(const QString &currentVersion)
    : m_currentVersion(QVersionNumber::fromString(currentVersion))
{
}

UpdateService::~UpdateService()
{
    // If the application object has already deleted the manager, the QPointer is null and this
    // does nothing.
    delete m_network.data();
}

void UpdateService::setFeedUrl(const QString &url)
{
    m_feedUrl = url;
}

void UpdateService::setAllowedChannels(const QStringList &channels)
{
    m_allowedChannels = channels;
}

int UpdateService::addEventHandler(EventHandler handler)
{
    // Tokens only grow, so a removed handler's token is not handed out again, and the map keeps
    // handlers in the order they were added.
    const int token = m_nextToken++;
    m_handlers.emplace(token, std::move(handler));
    return token;
}

void UpdateService::removeEventHandler(int token)
{
    m_handlers.erase(token);
}

QUrl UpdateService::feedUrl() const
{
    const QString address = m_feedUrl.isEmpty()
        ? config::setting(QStringLiteral("updates.feedUrl"), QString())
        : m_feedUrl;
    return QUrl(address, QUrl::StrictMode);
}

void UpdateService::checkForUpdates()
{
    if (m_checking) {
        qCInfo(lcShell) << "An update check is already running";
        return;
    }
    // The task keeps the service alive until it ends.
    async::startDetached(
        [self = shared_from_this()]() -> QCoro::Task<> { co_await self->check(); });
}

QCoro::Task<std::optional<FeedItem>> UpdateService::check()
{
    const QUrl url = feedUrl();
    if (url.isEmpty()) {
        qCInfo(lcShell) << "No update feed is configured";
        co_return std::nullopt;
    }
    if (!url.isValid()
        || (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http"))) {
        qCWarning(lcShell) << "The update feed address is not an HTTP address:" << url.toString();
        co_return std::nullopt;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(QCoreApplication::instance());

    m_checking = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done { m_checking };

    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    QPointer<QNetworkReply> reply = m_network->get(request);
    // Covers every exit from here on. It is declared after done, so the reply is released before
    // m_checking is cleared.
    struct Release {
        QPointer<QNetworkReply> &reply;
        ~Release()
        {
            if (reply)
                reply->deleteLater();
        }
    } release { reply };
    co_await reply.data();
    if (!reply) {
        // The manager went with the application and took its replies along.
        co_return std::nullopt;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcShell) << "The update check failed:" << reply->errorString();
        co_return std::nullopt;
    }
    std::vector<FeedItem> items;
    try {
        items = parseFeed(reply->readAll());
    } catch (const FeedError &error) {
        qCWarning(lcShell) << error.what();
        co_return std::nullopt;
    }
    // The channels are read only now, so setAllowedChannels called during the download still
    // affects this check.
    std::optional<FeedItem> update = newestUpdate(items, m_currentVersion, m_allowedChannels);
    if (!update) {
        qCInfo(lcShell) << "No update above" << m_currentVersion.toString();
        co_return std::nullopt;
    }
    qCInfo(lcShell) << "Update found:" << update->version.toString();
    // m_checking is still set while the handlers run, so a handler that calls checkForUpdates
    // starts no second check.
    report(Event { EventKind::ValidUpdateFound, update->version.toString() });
    co_return update;
}

void UpdateService::report(const Event &event)
{
    // A handler may add or remove handlers while it runs.
    const auto handlers = m_handlers;
    for (const auto &[token, handler] : handlers) {
        if (handler)
            handler(event);
    }
}

std::shared_ptr<UpdateService> sharedUpdater()
{
    // The version is read once, on the first call; an application version set later has no effect
    // on this updater.
    static std::shared_ptr<UpdateService> updater = UpdateService::create(
        QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(KESTRANE_VERSION)
                                                         : QCoreApplication::applicationVersion());
    return updater;
}

} // namespace kestrane::shell::updates
