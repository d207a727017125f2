#pragma once
// What opens the clips page of one shooting day or one scene over the page that asks: pushed on
// the page stack, kept alive below it, popped by back.

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kestrane::browser
{

struct ClipsRoute {
    std::optional<QString> scene;
    std::optional<QString> date;
    QStringList cameras; // of that day or scene
    bool operator==(const ClipsRoute &) const = default;
};

// Pushes the clips page; completes when it is popped again. The route is read before the first
// suspension (the caller keeps it while it waits).
using OpenClipsPage = std::function<QCoro::Task<void>(const ClipsRoute &)>;

} // namespace kestrane::browser
