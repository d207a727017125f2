/*
 * Builds project records with a fixed creation date and captures log records, so tests can compare
 * both against known values. A ScopedLogRecorder hooks its LogRecorder to the root logger, and
 * messages() then filters what arrived.
 */
#pragma once
// Project records and a log recorder for the tests of the projects feature.

#include "features/projects/project.h"
#include "logging/logger.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace kestrane::test_support
{

inline projects::Project sampleProject(const QString &id, const QString &name,
    QStringList admins = {}, QStringList users = {},
    std::optional<utils::DateTime> deletedOn = std::nullopt)
{
    projects::Project p = projects::Project::empty();
    p.id = id;
    p.name = name;
    p.client = QStringLiteral("Client of ") + name;
    p.createdOn = utils::DateTime::utc(2024, 3, 5, 10, 0);
    p.deletedOn = deletedOn;
    p.admins = std::move(admins);
    // An empty users list falls back to the admins, so admins {me} alone also makes me a user. It
    // reads p.admins because the admins parameter has already been moved from.
    p.users = users.isEmpty() ? p.admins : std::move(users);
    return p;
}

class LogRecorder : public logging::Appender
{
public:
    void append(const logging::LogRecord &record) override { records.push_back(record); }
    // Matches the logger name and the level exactly, so asking for one level leaves out the more
    // severe ones.
    QStringList messages(const QString &logger, logging::Level level) const
    {
        QStringList out;
        for (const auto &r : records)
            if (r.loggerName == logger && r.level == level)
                out.append(r.message);
        return out;
    }
    std::vector<logging::LogRecord> records;
};

// Adds a recorder to the root logger for its lifetime.
class ScopedLogRecorder
{
public:
    ScopedLogRecorder()
        : recorder(std::make_shared<LogRecorder>())
    {
        logging::Logger::root().addAppender(recorder);
    }
    // Without this the root logger would go on filling the recorder after the scope that made it.
    ~ScopedLogRecorder() { logging::Logger::root().removeAppender(recorder); }
    LogRecorder *operator->() const { return recorder.get(); }
    std::shared_ptr<LogRecorder> recorder;
};

} // namespace kestrane::test_support
