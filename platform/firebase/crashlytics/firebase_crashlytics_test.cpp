/*
 * Takes one crash reporter through off, on and off again in a temporary directory that is removed
 * at the end. The steps share that reporter, so their order matters: each count includes the
 * reports left by the steps before. recordError gives the path of a JSON report, or an empty
 * string when nothing was kept.
 */
#include "firebase/crashlytics/firebase_crashlytics.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrane::firebase;

TEST(FirebaseCrashlytics, KeepsReportsOnlyWhileCollectionIsOnAndBoundsTheirNumber)
{
    QTemporaryDir dir;
    FirebaseCrashlytics crashlytics(dir.filePath(u"reports"_qs), 3);
    EXPECT_TRUE(crashlytics.recordError(u"StateError"_qs, u"off"_qs, {}, false).isEmpty());
    EXPECT_TRUE(crashlytics.reports().isEmpty());

    crashlytics.setCrashlyticsCollectionEnabled(true);
    crashlytics.log(u"opened project p1"_qs);
    const QString path = crashlytics.recordError(
        u"StateError"_qs, u"Bad state: no element"_qs, u"#0 main"_qs, true);
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(report[u"type"_qs].toString(), u"StateError"_qs);
    EXPECT_EQ(report[u"reason"_qs].toString(), u"Bad state: no element"_qs);
    EXPECT_TRUE(report[u"fatal"_qs].toBool());
    EXPECT_EQ(report[u"log"_qs].toArray().last().toString(), u"opened project p1"_qs);

    // Six reports have been recorded by the end of this loop, and the limit given above leaves
    // three.
    for (int i = 0; i < 5; ++i)
        crashlytics.recordError(u"E"_qs, QString::number(i), {}, false);
    EXPECT_EQ(crashlytics.reports().size(), 3);

    crashlytics.setCrashlyticsCollectionEnabled(false);
    EXPECT_TRUE(crashlytics.recordError(u"E"_qs, u"after"_qs, {}, false).isEmpty());
    EXPECT_EQ(crashlytics.reports().size(), 3);
}
