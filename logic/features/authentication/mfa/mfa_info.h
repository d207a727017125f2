#pragma once
// One enrolled second factor as "accounts:lookup" lists it.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <stdexcept>

namespace kestrane::authentication
{

// A factor entry that cannot be read; the message names the record and the key.
class MfaInfoFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct MfaInfo {
    QString mfaEnrollmentId;
    QDateTime enrolledAt;
    QString displayName;
    QString phoneInfo;

    // Every key is required; a missing, null or mistyped one throws MfaInfoFormatError.
    static MfaInfo fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const MfaInfo &other) const;
};

size_t qHash(const MfaInfo &info, size_t seed = 0) noexcept;

} // namespace kestrane::authentication
