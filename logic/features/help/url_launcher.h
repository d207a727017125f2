#pragma once
// Opening web addresses outside the application: the documentation, the store pages.

#include <QUrl>

#include <functional>

namespace kestrane::help
{

using UrlLauncher = std::function<void(const QUrl &)>;

// Opens HTTPS addresses in the system's browser; any other address, and an invalid one, is
// refused with a warning on the logger "UrlLauncher".
void launchUrl(const QUrl &url);

// The address "https://" + host + path, or an invalid address when the host is not a valid host
// name (a setting that carries a path, a port or a user would otherwise change the address).
QUrl httpsUrl(const QString &host, const QString &path);

// The product's web site host (the setting "web.host").
QString webSiteHost();

} // namespace kestrane::help
