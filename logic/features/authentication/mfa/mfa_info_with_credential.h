#pragma once
// A pending second-factor sign-in: the pending credential of the password sign-in, the first
// enrolled factor and, once "mfaSignIn:start" has answered, the session of the phone
// verification. Compares by identity: a copy is the same pending sign-in, a new sign-in is not.

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace kestrane::authentication
{

class MFAInfoWithCredential
{
public:
    // An empty pending sign-in (no credential, no factor).
    MFAInfoWithCredential()
        : MFAInfoWithCredential(QString(), QJsonObject())
    {
    }
    MFAInfoWithCredential(QString mfaPendingCredential, QJsonObject factor);

    const QString &mfaPendingCredential() const { return d->mfaPendingCredential; }
    const QJsonObject &factor() const { return d->factor; }
    const std::optional<QString> &sessionInfo() const { return d->sessionInfo; }
    // The masked phone number shown in the code prompt.
    QString phoneInfo() const;
    QString mfaEnrollmentId() const;

    // A new pending sign-in with the same credential and factor and the given session.
    MFAInfoWithCredential sessionInfoCopyWith(QString sessionInfo) const;

    // No text form of its own: the pending credential never reaches a log.
    QString toString() const { return QStringLiteral("Instance of 'MFAInfoWithCredential'"); }
    bool operator==(const MFAInfoWithCredential &other) const { return d == other.d; }

private:
    struct Data {
        QString mfaPendingCredential;
        QJsonObject factor;
        std::optional<QString> sessionInfo;
    };
    explicit MFAInfoWithCredential(std::shared_ptr<const Data> data)
        : d(std::move(data))
    {
    }
    std::shared_ptr<const Data> d;
};

} // namespace kestrane::authentication
