#pragma once
// The LUTs of the grades that the clip detail lays over the log proxies: each address fetched
// (through the object-storage lookup and the file cache) and parsed once per run, and kept, so
// that every page of the same grade shares one packed LUT. A LUT that cannot be fetched or is
// not a 3D LUT of the .cube format is logged once, as a warning of the clip detail's logger,
// and answered as that failure from then on.

#include "features/colourlab/grade_lut_images.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace kestrane::colourlab
{

class LutLibrary
{
public:
    // The file's bytes; throws when they cannot be had.
    using Fetch = std::function<QCoro::Task<QByteArray>(QString address)>;

    struct Result {
        std::shared_ptr<const GradeLut> lut; // null after a failure
        QString error;
    };

    explicit LutLibrary(Fetch fetch);
    ~LutLibrary();
    LutLibrary(const LutLibrary &) = delete;
    LutLibrary &operator=(const LutLibrary &) = delete;

    // `done` gets the LUT at `address` or why there is none: at once when the address was
    // answered before, else when its one fetch ends. It does not run once `context` is gone, nor
    // after the library went.
    void load(const QString &address, QObject *context, std::function<void(const Result &)> done);

    // How many fetches were started (for tests).
    int fetches() const { return m_fetches; }

private:
    struct Entry {
        std::optional<Result> result;
        std::vector<std::pair<QPointer<QObject>, std::function<void(const Result &)>>> waiting;
    };
    QCoro::Task<void> run(QString address, std::shared_ptr<Entry> entry);

    Fetch m_fetch;
    QHash<QString, std::shared_ptr<Entry>> m_entries;
    int m_fetches = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrane::colourlab
