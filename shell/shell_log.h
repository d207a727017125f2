#pragma once
// The logging category of the native program.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcShell)
