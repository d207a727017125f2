#pragma once
// Projects with backup states and missing files for the tests of the backup screens.

#include "features/projects/testing/project_samples.h"
#include "features/vellix/testing/backup_samples.h"

#include <chrono>

namespace kestrane::test_support
{

// The dashboard's projects at now: one with missing files (an old offsite destination, a
// destination without location), one whose files are all fine.
inline QList<projects::Project> dashboardProjects(const utils::DateTime &now)
{
    using namespace std::chrono_literals;
    const auto ago = [&](std::chrono::microseconds d) { return now.addMicroseconds(-d.count()); };
    projects::Project harbour
        = test_support::sampleProject(QStringLiteral("p1"), QStringLiteral("Harbour Documentary"));
    vellix::BackupStateModel bs;
    bs.lastChecked = ago(2h + 7min);
    bs.totalFiles = 1284;
    bs.missingFiles = 5;
    bs.totalBytes = 7'431'000'000'000;
    bs.backupDestinations = { destination(QStringLiteral("m"), QStringLiteral("MASTER-01"), ago(3h),
                                  true, vellix::BackupType::MASTER, QStringLiteral("Set")),
        destination(QStringLiteral("o"), QStringLiteral("OFFSITE-02"), ago(24h * 40), true,
            vellix::BackupType::OFFSITE, QStringLiteral("Vault")),
        destination(QStringLiteral("l"), QStringLiteral("LTO-A113"), ago(24h * 8 + 3min), true,
            vellix::BackupType::LTO) };
    harbour.backupState = bs;

    projects::Project night
        = test_support::sampleProject(QStringLiteral("p2"), QStringLiteral("Night Shoot"));
    vellix::BackupStateModel good;
    good.lastChecked = ago(59s);
    good.totalFiles = 312;
    good.totalBytes = 980'000'000'000;
    good.backupDestinations = { destination(QStringLiteral("s"), QStringLiteral("SHUTTLE-07"),
        ago(61min), true, vellix::BackupType::SHUTTLE, QStringLiteral("Set")) };
    night.backupState = good;
    return { harbour, night };
}

// The missing files of a project: names with a slash, a comma, quotes and a leading "=".
inline QList<vellix::FileInfo> missingFileSamples()
{
    const auto b64
        = [](const char *name) { return QString::fromLatin1(QByteArray(name).toBase64()); };
    return { file(QStringLiteral("=Notes+Day1.txt"), {}, 2048),
        file(QStringLiteral("A001C003_240501_R1AB.mov"), { b64("MASTER-01"), b64("SHUTTLE-07") },
            1'180'000'000),
        file(QStringLiteral("B001C001_240501_R2CD.mov"), { b64("MASTER-01") }, 980'000'000),
        file(QStringLiteral("Interview \"take 2\".mov"),
            { b64("MASTER-01"), b64("MASTER-01"), b64("SHUTTLE-07") }, 3'400'000'000),
        file(QStringLiteral("Sound/Day 1, Scene 4.wav"),
            { b64("MASTER-01"), QStringLiteral("not base64!") }, 52'400'000) };
}

} // namespace kestrane::test_support
