#pragma once
// The update framework of the native program: its shared updater reads a feed of releases over
// HTTP and tells its event handlers when a newer release is offered on a channel the program
// allows.
//
// The feed is a JSON document
//     {"items": [{"version": "1.2.0", "channel": "beta", "url": "https://..."}, ...]}
// where "channel" is absent or empty for the default channel, which is always allowed. Items that
// are malformed are logged and skipped; a document that is not a feed is logged and yields no
// update. The feed address is the one set with setFeedUrl, or when none is set (or it was cleared)
// the setting "updates.feedUrl" (empty by default: no feed, no check).

#include "embedding/platform_services.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVersionNumber>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QNetworkAccessManager;

namespace kestrane::shell::updates
{

struct FeedItem {
    QVersionNumber version;
    QString channel; // empty: the default channel
    QUrl url;
    bool operator==(const FeedItem &) const = default;
};

class FeedError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads a feed document. Throws FeedError when the document is not a feed.
std::vector<FeedItem> parseFeed(const QByteArray &document);

// The newest item above current on the default channel or one of allowedChannels.
std::optional<FeedItem> newestUpdate(const std::vector<FeedItem> &items,
    const QVersionNumber &current, const QStringList &allowedChannels);

class UpdateService final : public embedding::IUpdateService,
                            public std::enable_shared_from_this<UpdateService>
{
public:
    // currentVersion: the running program's version ("1.0.0").
    static std::shared_ptr<UpdateService> create(const QString &currentVersion);
    ~UpdateService() override;

    void setFeedUrl(const QString &url) override;
    void setAllowedChannels(const QStringList &channels) override;
    QStringList allowedChannels() const override { return m_allowedChannels; }
    int addEventHandler(EventHandler handler) override;
    void removeEventHandler(int token) override;
    // Starts a check in the background; a check already running makes this do nothing.
    void checkForUpdates() override;

    // The address the next check reads.
    QUrl feedUrl() const;
    // One check: reads the feed and reports a ValidUpdateFound event for the newest update.
    // Answers the update found; failures are logged and answer none.
    QCoro::Task<std::optional<FeedItem>> check();
    bool isChecking() const { return m_checking; }

private:
    explicit UpdateService(const QString &currentVersion);
    void report(const Event &event);

    QVersionNumber m_currentVersion;
    QString m_feedUrl;
    QStringList m_allowedChannels;
    std::map<int, EventHandler> m_handlers;
    int m_nextToken = 1;
    bool m_checking = false;
    // Owned by the application object as well, so that it goes before the application does.
    QPointer<QNetworkAccessManager> m_network;
};

// The shared updater of the program, made on first use (main thread only).
std::shared_ptr<UpdateService> sharedUpdater();

} // namespace kestrane::shell::updates
