#pragma once
// The router's view in the QML module.

#include "router/router_view.h"

#include <QQmlEngine>

namespace kestrane::app
{

struct RouterViewForeign {
    Q_GADGET
    QML_FOREIGN(kestrane::router::RouterView)
    QML_NAMED_ELEMENT(RouterView)
};

} // namespace kestrane::app
