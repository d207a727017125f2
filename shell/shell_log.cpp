/*
 * Defines the logging category lcShell under the name kestrane.shell.
 */
#include "shell_log.h"

Q_LOGGING_CATEGORY(lcShell, "kestrane.shell")
