#include "firebase/firestore/document_id.h"

#include <gtest/gtest.h>

using kestrane::firebase::isDocumentId;

TEST(DocumentId, FollowsTheStoresRules)
{
    const struct {
        QString id;
        bool valid;
    } cases[] = {
        { u"clip-001"_qs, true },
        { u"A001C003_230504_R1AB"_qs, true },
        { u"with space and ünïcödé"_qs, true },
        { u"_"_qs, true },
        { u"__"_qs, true },
        { u"___"_qs, true },
        { u"__a"_qs, true },
        { u"a__"_qs, true },
        { u"...."_qs, true },
        { QString(1500, QLatin1Char('i')), true },
        { u""_qs, false },
        { u"."_qs, false },
        { u".."_qs, false },
        { u"a/b"_qs, false },
        { u"/"_qs, false },
        { u"____"_qs, false },
        { u"__reserved__"_qs, false },
        { QString(1501, QLatin1Char('i')), false },
        // 750 two-byte characters are 1500 bytes; one more is too many.
        { QString(750, QChar(0xe9)), true },
        { QString(751, QChar(0xe9)), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.left(20).toStdString());
        EXPECT_EQ(isDocumentId(c.id), c.valid);
    }
}
