#pragma once
// The program's menu commands, as window shortcuts: Quit (Ctrl+Q) asks the application to
// terminate, Check for Updates (Ctrl+U) sends the delegate's checkForUpdates.

#include <QKeySequence>

class QWindow;

namespace kestrane::shell
{

class Application;
class AppDelegate;

inline const QKeySequence kQuitShortcut { Qt::CTRL | Qt::Key_Q };
inline const QKeySequence kCheckForUpdatesShortcut { Qt::CTRL | Qt::Key_U };

void installMainMenu(QWindow &window, Application &application, AppDelegate &delegate);

} // namespace kestrane::shell
