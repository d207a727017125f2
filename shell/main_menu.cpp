/*
 * Watches the window's key presses through an event filter and turns two shortcuts into calls, to
 * Application::terminate() and AppDelegate::checkForUpdates(). A handled key stops here; the rest
 * go on to the window.
 */
#include "main_menu.h"

#include "app_delegate.h"
#include "application.h"

#include <QKeyEvent>
#include <QWindow>

namespace kestrane::shell
{
namespace
{

bool matches(const QKeyEvent &event, const QKeySequence &sequence)
{
    // The keypad flag is dropped, so it cannot spoil a match; the other modifiers must agree
    // exactly. A sequence of several chords never matches.
    const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key()));
    return sequence.count() == 1 && sequence[0] == pressed;
}

} // namespace

MainMenu::MainMenu(QWindow &window, Application &application, AppDelegate &delegate)
    : QObject(&window)
    , m_application(application)
    , m_delegate(delegate)
{
    window.installEventFilter(this);
}

bool MainMenu::isQuit(const QKeyEvent &event) const
{
    return matches(event, kQuitShortcut) || event.matches(QKeySequence::Quit);
}

bool MainMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto &key = static_cast<const QKeyEvent &>(*event);
    // Holding the shortcut down acts once, on the first press; the repeats pass through to the
    // window.
    if (key.isAutoRepeat())
        return false;
    if (isQuit(key)) {
        m_application.terminate();
        return true;
    }
    if (matches(key, kCheckForUpdatesShortcut)) {
        m_delegate.checkForUpdates();
        return true;
    }
    return false;
}

MainMenu *installMainMenu(QWindow &window, Application &application, AppDelegate &delegate)
{
    // The window owns the menu as its QObject parent, so the caller must not delete it. The menu
    // keeps references to the application and the delegate, which must outlive its use.
    return new MainMenu(window, application, delegate);
}

} // namespace kestrane::shell
