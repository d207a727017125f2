/*
 * Runs isDocumentId over one table of ids it must accept and one it must refuse.
 */
#include "firebase/firestore/document_id.h"

#include <gtest/gtest.h>

using kestrane::firebase::isDocumentId;

TEST(DocumentId, FollowsTheStoresRules)
{
    // 750 two-byte characters are 1500 bytes (the most), 751 are too many.
    const QString valid[] = { u"clip-001"_qs, u"A001C003_230504_R1AB"_qs,
        u"with space and ünïcödé"_qs, u"_"_qs, u"__"_qs, u"___"_qs, u"__a"_qs, u"a__"_qs,
        u"...."_qs, QString(1500, QLatin1Char('i')), QString(750, QChar(0xe9)) };
    // "____" is the shortest reserved form: with four characters, prefix and suffix no longer
    // overlap.
    const QString invalid[] = { u""_qs, u"."_qs, u".."_qs, u"a/b"_qs, u"/"_qs, u"____"_qs,
        u"__reserved__"_qs, QString(1501, QLatin1Char('i')), QString(751, QChar(0xe9)) };
    // Failure messages show 20 characters at most, so that the ids of 1500 do not flood the
    // output.
    for (const QString &id : valid)
        EXPECT_TRUE(isDocumentId(id)) << id.left(20).toStdString();
    for (const QString &id : invalid)
        EXPECT_FALSE(isDocumentId(id)) << id.left(20).toStdString();
}
