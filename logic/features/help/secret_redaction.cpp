#include "features/help/secret_redaction.h"

#include <QRegularExpression>

namespace kestrane::help
{
namespace
{

const QString &redacted()
{
    static const QString text = QString::fromLatin1(kRedacted);
    return text;
}

// Names of keys whose values are secrets, in documents, maps and key-value texts.
const char *const kSecretKeys = "password|passwd|pwd|passphrase|secret|client_?secret|"
                                "secret_?key|(?:id|access|refresh|custom|api|auth|session|"
                                "bearer|notification|fcm|push|oob|csrf)?_?token|"
                                "api_?key|private_?key|signature|"
                                "oobcode|code_?verifier|session_?info";

// Names of address parameters whose values are secrets: the keys above and the parts of signed
// addresses.
const char *const kSecretParameters = "sig|key|x-goog-signature|x-goog-credential|"
                                      "x-amz-signature|x-amz-credential|x-amz-security-token|"
                                      "googleaccessid|credential";

QString replaceAll(const QString &text, const QRegularExpression &pattern,
    const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    QString out;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += replacement(match);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

QString redactSecrets(const QString &text)
{
    using Options = QRegularExpression::PatternOptions;
    static const QRegularExpression jwt(
        QStringLiteral(R"re(eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]*)re"));
    static const QRegularExpression bearer(
        QStringLiteral(R"re((\bBearer\s+)[A-Za-z0-9._~+/=-]+)re"),
        Options(QRegularExpression::CaseInsensitiveOption));
    static const QRegularExpression queryParameter(
        QStringLiteral(R"re(([?&;](?:%1)=)[^&#\s"'<>]+)re")
            .arg(QString::fromLatin1(kSecretKeys) + QLatin1Char('|')
                + QString::fromLatin1(kSecretParameters)),
        Options(QRegularExpression::CaseInsensitiveOption));
    // "password": "…" and 'password': '…' (JSON and the text forms of maps).
    static const QRegularExpression quotedKey(
        QStringLiteral(R"re((["'](?:%1)["']\s*:\s*)(?:"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'))re")
            .arg(QString::fromLatin1(kSecretKeys)),
        Options(QRegularExpression::CaseInsensitiveOption));
    // password=…, password: … (not inside an address, which the parameter rule covers).
    static const QRegularExpression plainKey(
        QStringLiteral(
            R"re((\b(?:%1)\b\s*[:=]\s*)(?!\[REDACTED\])("[^"]*"|'[^']*'|[^\s,;&}\])"']+))re")
            .arg(QString::fromLatin1(kSecretKeys)),
        Options(QRegularExpression::CaseInsensitiveOption));
    static const QRegularExpression apiKey(QStringLiteral(R"re(\bAIza[0-9A-Za-z_-]{35}\b)re"));

    QString out = replaceAll(text, jwt, [](const auto &) { return redacted(); });
    out = replaceAll(out, apiKey, [](const auto &) { return redacted(); });
    out = replaceAll(
        out, bearer, [](const QRegularExpressionMatch &m) { return m.captured(1) + redacted(); });
    out = replaceAll(out, queryParameter,
        [](const QRegularExpressionMatch &m) { return m.captured(1) + redacted(); });
    out = replaceAll(out, quotedKey, [](const QRegularExpressionMatch &m) {
        return m.captured(1) + QLatin1Char('"') + redacted() + QLatin1Char('"');
    });
    out = replaceAll(
        out, plainKey, [](const QRegularExpressionMatch &m) { return m.captured(1) + redacted(); });
    return out;
}

} // namespace kestrane::help
