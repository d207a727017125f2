#pragma once
// A Silverstack project found on this machine, and the loader that reads its identity from the
// project database (an SQLite file "….psdb" in a folder "Project-<id>").

#include "utils/date_time.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>

namespace kestrane::silverstack
{

class SilverstackProjectBase
{
public:
    virtual ~SilverstackProjectBase() = default;

    QString id; // Silverstack's public identifier of the project
    QString name;
    QString production;
    utils::DateTime createdOn = utils::DateTime::local(0, 1, 1); // UTC once loaded
    bool opened = false; // Silverstack has the project open

    virtual QString toString() const;

    // Equal only when both are SilverstackProject records of the same concrete type with equal
    // dbPath, id, name, production and opened; createdOn takes no part.
    bool operator==(const SilverstackProjectBase &other) const;

protected:
    // Called with a record of the same concrete type.
    virtual bool equals(const SilverstackProjectBase &) const { return false; }
};

class SilverstackProjectException : public std::runtime_error
{
public:
    explicit SilverstackProjectException(const QString &message);
    const QString &message() const { return message_; }
    // "SilverstackProjectException: " followed by the message.
    QString toString() const;

private:
    QString message_;
};

// How the loader waits (see SilverstackProject::load).
struct SilverstackLoadOptions {
    // The project row of a database that Silverstack has only just created may not be
    // written yet: the query is run again after this pause while it finds no row …
    std::chrono::milliseconds retryInterval { 50 };
    // … for at most this long, after which the load fails.
    std::chrono::milliseconds rowWaitLimit { 30'000 };
    // How long a query waits for a lock that another process holds on the database.
    std::chrono::milliseconds busyTimeout { 5'000 };
    // The pause between two runs of the query; by default a timer on the event loop.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> pause;
};

class SilverstackProject : public SilverstackProjectBase
{
public:
    using LoadOptions = SilverstackLoadOptions;

    explicit SilverstackProject(QString dbPath);

    const QString &dbPath() const { return dbPath_; }

    // Reads the project's identity from the database at dbPath, off the event loop. Every
    // failure ends the load with a SilverstackProjectException whose message is "Failed to load
    // Silverstack project db from " + dbPath + ":\n" + the underlying error's text.
    static QCoro::Task<SilverstackProject> load(QString dbPath, LoadOptions options = {});

    // "SilverstackProject{name: …, id: …, dbPath: …, opened: true, production: …}"
    QString toString() const override;

protected:
    bool equals(const SilverstackProjectBase &other) const override;

private:
    QCoro::Task<> init(LoadOptions options);

    QString dbPath_;
};

size_t qHash(const SilverstackProjectBase &project, size_t seed = 0);

} // namespace kestrane::silverstack
