#pragma once
// Calls of the cloud's server functions. Every call goes to the default cloud app's functions in
// "europe-west1", with a time-out of 60 seconds and no retry.

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

namespace kestrane::repositories
{

// A failed call: the function failed on the server, does not exist, was refused or did not
// answer in time. code is the callable protocol's status ("not-found", "deadline-exceeded", ...).
class CloudFunctionError : public std::runtime_error
{
public:
    CloudFunctionError(QString code, QString message, QVariant details = {});
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QVariant &details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

// An answer of another type than the caller expects.
class CloudFunctionTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CloudFunctionRepository
{
public:
    virtual ~CloudFunctionRepository() = default;
    // The function's answer, which must be a map (CloudFunctionTypeError otherwise).
    virtual QCoro::Task<QVariantMap> call(QString name, QVariantMap arguments) = 0;
};

// The region's functions client of the default cloud app: a direct call with the shared rules,
// answering the function's value as it is.
QCoro::Task<QVariant> callCloudFunction(QString name, QVariantMap arguments);

class FirebaseMobileCloudFunctionRepository : public CloudFunctionRepository
{
public:
    QCoro::Task<QVariantMap> call(QString name, QVariantMap arguments) override;
};

// A new repository on every call; all of them share the one functions client.
std::shared_ptr<CloudFunctionRepository> getCloudFunctionRepository();

} // namespace kestrane::repositories
