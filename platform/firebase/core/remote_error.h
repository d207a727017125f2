#pragma once
// What every cloud client's failure says about the remote side, whatever the client: the
// authentication client, the document store, the object storage and the server functions each
// throw their own exception with their own codes, and all of them are a RemoteError with one
// RemoteStatus, so a caller can tell "no network" from "refused" without knowing whose codes
// they are.
//
//   try { ... } catch (const firebase::RemoteError &e) {
//       if (e.status() == firebase::RemoteStatus::Network) showOffline();
//   }

#include <QString>

#include <stdexcept>

namespace kestrane::firebase
{

enum class RemoteStatus {
    Network, // no answer: the host cannot be reached or the connection broke
    Timeout, // no answer within the time limit
    Unauthenticated, // nobody signed in, or the credential is no longer valid
    NotFound, // the document, object, user or function is not there
    Refused, // the server answered and refused (rules, rights, a bad credential, bad input)
    Other, // anything else: an internal error, a malformed answer
};

// "network", "timeout", "unauthenticated", "not-found", "refused", "other".
QString remoteStatusName(RemoteStatus status);

class RemoteError : public std::runtime_error
{
public:
    RemoteStatus status() const noexcept { return m_status; }
    const QString &message() const noexcept { return m_message; }

protected:
    // what: the client's own text form ("[code] message", "code: message").
    RemoteError(RemoteStatus status, QString message, const QString &what);

private:
    RemoteStatus m_status;
    QString m_message;
};

} // namespace kestrane::firebase
