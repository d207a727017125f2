#pragma once
// The second object store: objects reached only through signed, expiring addresses.
//
//   PUT /objectstore/v1/<key>?expires=<unix seconds>&signature=<hex>   stores the body
//   GET /objectstore/v1/<key>?expires=<unix seconds>&signature=<hex>   answers the bytes (or the
//                                                                      one range asked for)
//
// The signature is HMAC-SHA256 over "<METHOD>\n<key>\n<expires>" with the data folder's secret,
// so an address is good for one method and one object until it expires. Refusals answer in the
// XML form of the cloud object stores (<Error><Code>ExpiredToken</Code>...).
// The administrator signs addresses with
//   POST /emulator/v1/objectstore:sign {"method", "key", "expiresInSeconds"}  (Bearer owner)

#include "data_folder.h"
#include "http_types.h"
#include "server_clock.h"

#include <QUrl>

#include <functional>

namespace kestrane::cloud
{

class ObjectStore
{
public:
    ObjectStore(const DataFolder &folder, const ServerClock &clock);

    void addRoutes(Router &router);
    // The base of the addresses it signs ("http://127.0.0.1:<port>"), set once the port is known.
    void setBaseUrl(const QUrl &base) { m_base = base; }
    // Told of the key of every object stored by a PUT.
    void setStoredListener(std::function<void(const QString &key)> stored)
    {
        m_stored = std::move(stored);
    }

    // A signed address for method ("PUT" or "GET") on key, valid for lifetimeSeconds.
    QUrl signedUrl(const QByteArray &method, const QString &key, int lifetimeSeconds) const;

private:
    QCoro::Task<Response> put(Request request);
    QCoro::Task<Response> get(Request request);
    QCoro::Task<Response> sign(Request request);
    // An error answer when the address is not good for this request.
    std::optional<Response> check(const Request &request) const;
    QString file(const QString &key) const;

    const DataFolder &m_folder;
    const ServerClock &m_clock;
    QUrl m_base;
    std::function<void(const QString &key)> m_stored;
};

} // namespace kestrane::cloud
