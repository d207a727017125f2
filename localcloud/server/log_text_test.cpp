/*
 * Runs the escaping over a table of texts and checks the predicate on both the input and the
 * result; plain and non-Latin text is expected back unchanged.
 */
#include "log_text.h"

#include <gtest/gtest.h>

using namespace kestrane::cloud;

TEST(LogText, ControlCharactersAreWrittenAsEscapes)
{
    struct Case {
        QString value;
        QString logged;
    } const cases[] = {
        { u"Night shoot"_qs, u"Night shoot"_qs },
        { u"Night\nkestrane-cloud: project forged"_qs,
            u"Night\\nkestrane-cloud: project forged"_qs },
        { u"a\r\nb\tc"_qs, u"a\\r\\nb\\tc"_qs },
        { u"\x1b[31mred"_qs, u"\\x1b[31mred"_qs },
        { QString(QChar(0)) + u"\x7f"_qs, u"\\x00\\x7f"_qs },
        { u"line\u2028separator\u0085next"_qs, u"line\\u2028separator\\u0085next"_qs },
        { u"Dreharbeiten — Tag 1, 東京"_qs, u"Dreharbeiten — Tag 1, 東京"_qs },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(escapeControlCharacters(c.value), c.logged) << c.logged.toStdString();
        EXPECT_FALSE(containsControlCharacter(escapeControlCharacters(c.value)));
        // Input and expected text differ exactly when something had to be escaped, so no row needs
        // a flag of its own.
        EXPECT_EQ(containsControlCharacter(c.value), c.value != c.logged);
    }
}
