#pragma once
// Keeps secrets out of the log text that leaves the machine with a support request.

#include <QString>

namespace kestrane::help
{

// What takes the place of a secret.
inline constexpr const char *kRedacted = "[REDACTED]";

// The text with every secret replaced by "[REDACTED]":
// - JSON web tokens (ID and access tokens, "eyJ…" in three dot-separated parts),
// - the value after "Bearer " in authorization texts,
// - the signature, credential, token and key parameters of signed or authorised addresses
//   (X-Goog-Signature, X-Amz-Signature, Signature, token, access_token, key, …),
// - the value of a key that names a password, secret or token in JSON ("password": "…") or in
//   key=value and key: value texts,
// - API keys of the cloud platform ("AIza…").
// Everything else is left exactly as it was.
QString redactSecrets(const QString &text);

} // namespace kestrane::help
