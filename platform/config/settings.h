#pragma once
// Deployment settings: hosts, keys, buckets, bundle identifiers, demo-account values, support address.
//
// Each setting has a built-in default. It is overridden, first match wins, by:
//   1. an override set in-process with setOverride() (tests),
//   2. the environment variable KESTRANE_<KEY> (key upper-cased, '.' and '-' as '_'),
//   3. the value "<key>" in the group "config" of the settings file given by KESTRANE_CONFIG_FILE
//      (an INI file), when that variable is set,
// and otherwise the default applies.

#include <QString>

namespace kestrane::config {

QString setting(const QString &key, const QString &defaultValue);

// Test support: overrides win over the environment and the file until cleared.
void setOverride(const QString &key, const QString &value);
void clearOverrides();

} // namespace kestrane::config
