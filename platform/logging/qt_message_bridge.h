#pragma once
// Routes Qt's own messages (qDebug, qWarning, ...) into the log.
//
// Debug messages become fine records (dropped at the default level), info info, warnings
// warning and critical messages severe, on a logger named after the message's category ("qt"
// for the default category). Fatal messages go to the handler that was installed before, which
// ends the process. A message that Qt prints while an appender is writing goes straight to stderr,
// so that an appender's own trouble cannot feed itself.

namespace kestrane::logging
{

void installQtMessageBridge();
// Puts back the handler that was installed before installQtMessageBridge().
void removeQtMessageBridge();

} // namespace kestrane::logging
