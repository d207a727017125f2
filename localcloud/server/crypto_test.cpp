/*
 * Exercises the password hashing, token signing, base64url and random id helpers through their
 * results alone, with fixed keys and no server or data folder. Each test first shows that a good
 * value is accepted, then changes one thing about it and expects a refusal. The tests share no
 * state, so they can run in any order.
 */
#include "accounts.h"
#include "crypto.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrane::cloud;

TEST(PasswordHash, MatchesOnlyItsPasswordAndSurvivesItsStoredForm)
{
    const PasswordHash h = PasswordHash::make(u"correct horse"_qs, 2000);
    EXPECT_EQ(h.salt.size(), 16);
    EXPECT_EQ(h.hash.size(), 32);
    EXPECT_TRUE(h.matches(u"correct horse"_qs));
    // One trailing space is enough to fail: the password is compared as typed, without trimming.
    EXPECT_FALSE(h.matches(u"correct horse "_qs));
    EXPECT_FALSE(h.matches(QString()));

    const std::optional<PasswordHash> back = PasswordHash::fromJson(h.toJson());
    // The assertion ends the test here when parsing failed, since the next line dereferences the
    // optional.
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->matches(u"correct horse"_qs));

    // The same password gets another salt and so another hash.
    const PasswordHash other = PasswordHash::make(u"correct horse"_qs, 2000);
    EXPECT_NE(other.salt, h.salt);
    EXPECT_NE(other.hash, h.hash);

    QJsonObject damaged = h.toJson();
    damaged.remove(u"salt"_qs);
    EXPECT_FALSE(PasswordHash::fromJson(damaged).has_value());
    // Starts again from an intact object, so that the algorithm name is the only thing wrong in
    // the second case.
    damaged = h.toJson();
    damaged[u"algorithm"_qs] = u"MD5"_qs;
    EXPECT_FALSE(PasswordHash::fromJson(damaged).has_value());
}

TEST(Jwt, SignatureCoversHeaderAndClaims)
{
    const QByteArray key(32, 'k');
    const QJsonObject claims { { u"sub"_qs, u"u1"_qs }, { u"mfa_used"_qs, true } };
    const QString token = signJwt(claims, key);
    // Two dots mean three parts: header, claims and signature. Replacing parts[1] below relies on
    // this.
    ASSERT_EQ(token.count(QLatin1Char('.')), 2);
    EXPECT_EQ(verifyJwt(token, key), claims);
    EXPECT_EQ(decodeJwt(token), claims);
    EXPECT_FALSE(verifyJwt(token, QByteArray(32, 'x')).has_value());

    // Changed claims with the old signature are refused.
    QStringList parts = token.split(QLatin1Char('.'));
    parts[1] = QString::fromLatin1(base64Url(
        QJsonDocument(QJsonObject { { u"sub"_qs, u"admin"_qs } }).toJson(QJsonDocument::Compact)));
    EXPECT_FALSE(verifyJwt(parts.join(QLatin1Char('.')), key).has_value());
    // decodeJwt takes no key and still returns the altered claims, so its result says nothing
    // about who made the token; only verifyJwt does.
    EXPECT_TRUE(decodeJwt(parts.join(QLatin1Char('.'))).has_value());

    // An unsigned token ("alg": "none") is not taken for a signed one.
    const QString unsigned_ = QString::fromLatin1(base64Url("{\"alg\":\"none\"}")) + u"."_qs
        + QString::fromLatin1(base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)))
        + u"."_qs;
    EXPECT_FALSE(verifyJwt(unsigned_, key).has_value());
    // Covers the empty text, too few parts, too many parts, and three parts made of characters
    // outside the alphabet.
    for (const QString &bad : { u""_qs, u"a.b"_qs, u"a.b.c.d"_qs, u"!!.??.**"_qs })
        EXPECT_FALSE(verifyJwt(bad, key).has_value()) << bad.toStdString();
}

// Only the one text that encodes the signature is taken: no padding, no characters outside the
// alphabet, nothing after it, no other unused bits.
TEST(Jwt, SignatureMustBeExactlyItsEncoding)
{
    const QByteArray key(32, 'k');
    const QJsonObject claims { { u"sub"_qs, u"u1"_qs } };
    const QString token = signJwt(claims, key);
    ASSERT_TRUE(verifyJwt(token, key).has_value());
    const QString signature = token.section(QLatin1Char('.'), 2);
    ASSERT_EQ(signature.size(), 43); // 32 bytes, unpadded
    // The last character carries two unused bits: another character with other unused bits
    // decodes (leniently) to the same bytes.
    const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // 43 characters carry 258 bits for a 256-bit signature, hence the two spare bits. Keeping the
    // upper four bits of the index and stepping the lower two changes only those: index 16 (Q)
    // becomes 17 (R).
    const qsizetype last = alphabet.indexOf(signature.back().toLatin1());
    const QString otherBits
        = token.left(token.size() - 1) + QLatin1Char(alphabet.at((last & ~3) | ((last + 1) & 3)));
    for (const QString &forged :
        { token + u"~"_qs, token + u"!!"_qs, token + u"="_qs, token + u" "_qs, token + u"%00"_qs,
            token + u"AA"_qs, otherBits, token.left(token.size() - 1) }) {
        EXPECT_FALSE(verifyJwt(forged, key).has_value()) << forged.toStdString();
    }
}

TEST(Base64Url, StrictDecoding)
{
    EXPECT_EQ(fromBase64Url("aGk"), QByteArray("hi"));
    EXPECT_EQ(fromBase64Url(""), QByteArray());
    // "aGk" holds 18 bits for the 16 of "hi", and its last two are zero. "aGl" sets one of them
    // and is refused, a lone "a" has too few bits for a byte, and "+" and "/" belong to the
    // ordinary base64 alphabet.
    for (const QByteArray &bad : { QByteArray("aGk="), QByteArray("aG k"), QByteArray("aGk!"),
             QByteArray("aGl"), QByteArray("a"), QByteArray("aGk+"), QByteArray("aGk/") })
        EXPECT_FALSE(fromBase64Url(bad).has_value()) << bad.toStdString();
}

TEST(PhoneNumber, MaskKeepsThePlusAndTheLastFourDigits)
{
    // Of the 13 digits the first nine become stars, so the length stays the same. A number with no
    // more than four digits, as in the next case, has nothing to mask.
    EXPECT_EQ(maskPhoneNumber(u"+4915112345678"_qs), u"+*********5678"_qs);
    EXPECT_EQ(maskPhoneNumber(u"+123"_qs), u"+123"_qs);
}

TEST(RandomIds, HaveTheirLengthAndAlphabet)
{
    const QString id = randomId(28);
    EXPECT_EQ(id.size(), 28);
    // isLetterOrNumber() also accepts letters and digits of other scripts; the bound of 128 limits
    // the id to ASCII.
    for (QChar c : id)
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128);
    const QString digits = randomDigits(6);
    EXPECT_EQ(digits.size(), 6);
    for (QChar c : digits)
        EXPECT_TRUE(c.isDigit());
    EXPECT_NE(randomId(28), randomId(28));
}
