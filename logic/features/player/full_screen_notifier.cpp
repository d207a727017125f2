/*
 * Keeps the full-screen switch and lets the native window follow it one timer turn later. A toggle
 * flips the switch, compares it with the window and, where they differ, defers the window change;
 * the deferred step reads the switch again when it runs. A flag marks a window that was already
 * full when the switch went on, and blocks the change both ways.
 */
#include "features/player/full_screen_notifier.h"

#include "app/placeholder.h"
#include "state/set_if_changed.h"

#include <QGuiApplication>
#include <QWindow>

namespace kestrane::player
{

WindowFullScreen::WindowFullScreen(QWindow *window)
    : m_window(window)
{
}

QWindow *WindowFullScreen::window() const
{
    // The QPointer turns null when its window is destroyed, and the search below takes over;
    // windows with a transient parent, such as dialogs, are passed over.
    if (m_window)
        return m_window;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && !window->transientParent())
            return window;
    }
    return nullptr;
}

bool WindowFullScreen::isFullScreen() const
{
    const QWindow *w = window();
    return w && w->windowStates().testFlag(Qt::WindowFullScreen);
}

void WindowFullScreen::setFullScreen(bool on)
{
    QWindow *w = window();
    if (!w || isFullScreen() == on)
        return;
    // Only the full-screen bit changes, so a maximised window keeps that state too.
    w->setWindowStates(on ? (w->windowStates() | Qt::WindowFullScreen)
                          : (w->windowStates() & ~Qt::WindowFullScreen));
}

FullScreenNotifier::FullScreenNotifier(std::unique_ptr<NativeFullScreen> native, async::Clock *clock)
    : m_native(native ? std::move(native) : std::make_unique<WindowFullScreen>())
    , m_clock(clock)
{
}

FullScreenNotifier::~FullScreenNotifier() = default;

void FullScreenNotifier::setEnabled(bool enabled)
{
    if (!state::setIfChanged(m_enabled, enabled))
        return;
    notifyListeners();
}

void FullScreenNotifier::toggle()
{
    setEnabled(!m_enabled);
    const bool windowFullScreen = m_native->isFullScreen();
    // Switching off with the window still full touches neither branch, so the flag from switching
    // on still holds for the test below.
    if (m_enabled && windowFullScreen)
        m_windowWasFullScreen = true;
    else if (!windowFullScreen)
        m_windowWasFullScreen = false;
    if (windowFullScreen != m_enabled && !m_windowWasFullScreen) {
        // After the next frame the window takes the switch's state of that moment: two quick
        // toggles leave it as the switch is, not flipped twice.
        async::Clock &clock = m_clock ? *m_clock : async::defaultClock();
        m_deferred = clock.singleShot(async::Duration(0), [this] {
            if (!m_windowWasFullScreen)
                m_native->setFullScreen(m_enabled);
        });
    }
    notifyListeners();
}

void FullScreenNotifier::dispose()
{
    m_deferred.cancel();
    app::lifecycleTrace().append(QStringLiteral("FullScreenNotifier.dispose"));
}

} // namespace kestrane::player
