#pragma once
// Calls of the cloud's server functions that answer with a map. Every call goes to the functions
// client of the default cloud app for "europe-west1" (firebase::FirebaseFunctions), with a time-out
// of 60 seconds and no retry. A failed call (the function failed on the server, does not exist,
// was refused or did not answer in time) throws that client's firebase::FunctionsException with
// the callable protocol's code, message and details.

#include "firebase/functions/firebase_functions.h"

#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace kestrane::repositories
{

// The region of every server function the application calls.
QString cloudFunctionsRegion();
// The time limit of every call.
inline constexpr std::chrono::seconds kCloudFunctionTimeout { 60 };

// What a failed call throws: the functions client's error with the callable protocol's code
// ("not-found", "permission-denied", "deadline-exceeded", ...), the server's message and details.
using CloudFunctionError = firebase::FunctionsException;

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
    // The function's answer, which must be a map (CloudFunctionTypeError otherwise). The
    // arguments travel as they are; an invalid QVariant travels as null.
    virtual QCoro::Task<QVariantMap> call(QString name, QVariantMap arguments) = 0;
};

class FirebaseMobileCloudFunctionRepository : public CloudFunctionRepository
{
public:
    // Over the default cloud app's client for the region, taken on first use.
    FirebaseMobileCloudFunctionRepository() = default;
    // Over the given client (which must outlive the repository).
    explicit FirebaseMobileCloudFunctionRepository(firebase::FirebaseFunctions &functions);

    QCoro::Task<QVariantMap> call(QString name, QVariantMap arguments) override;

    // The client the calls go through.
    firebase::FirebaseFunctions &functions();

private:
    firebase::FirebaseFunctions *m_functions = nullptr;
};

// A new repository on every call; all of them share the one functions client.
std::shared_ptr<CloudFunctionRepository> getCloudFunctionRepository();

} // namespace kestrane::repositories
