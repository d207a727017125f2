#pragma once
// Deployment settings: hosts, keys, buckets, bundle identifiers, demo-account values, support address.
//
// Each setting has a built-in default. A deployment overrides it, first match wins:
//   1. the environment variable KESTRANE_<KEY> (key upper-cased, '.' and '-' as '_'),
//   2. the value "<key>" in the group "config" of the settings file given by KESTRANE_CONFIG_FILE
//      (an INI file), when that variable is set,
//   3. an override set in-process with setOverride() (tests),
// and otherwise the default applies.

#include <QString>

namespace kestrane::config {

QString setting(const QString &key, const QString &defaultValue);

// Test support: overrides win over the environment and the file until cleared.
void setOverride(const QString &key, const QString &value);
void clearOverrides();

} // namespace kestrane::config
