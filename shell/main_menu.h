#pragma once
// The program's menu commands as key equivalents of the main window: Quit (Ctrl+Q, and the
// platform's own Quit keys) asks the application to terminate, Check for Updates (Ctrl+U) sends
// the delegate's checkForUpdates. The window's key presses are looked at before the embedded
// view gets them (a shortcut map would not see them: under a QApplication it only serves
// widgets).

#include <QKeySequence>
#include <QObject>

class QKeyEvent;
class QWindow;

namespace kestrane::shell
{

class Application;
class AppDelegate;

inline const QKeySequence kQuitShortcut { Qt::CTRL | Qt::Key_Q };
inline const QKeySequence kCheckForUpdatesShortcut { Qt::CTRL | Qt::Key_U };

class MainMenu : public QObject
{
    Q_OBJECT
public:
    MainMenu(QWindow &window, Application &application, AppDelegate &delegate);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isQuit(const QKeyEvent &event) const;

    Application &m_application;
    AppDelegate &m_delegate;
};

// Installs the menu commands on the window (the menu lives as long as the window).
MainMenu *installMainMenu(QWindow &window, Application &application, AppDelegate &delegate);

} // namespace kestrane::shell
