#pragma once
// The application's one full-screen switch, read and changed by the clip detail, the player
// controls, the clips page and the bin pages; off at first.
//
// Setting `enabled` never touches the window. toggle() also drives the window's native full
// screen (on Linux the window's full-screen state), leaving a window alone that the user had
// put in full screen before the switch went on.

#include "async/clock.h"
#include "state/change_notifier.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QWindow;

namespace kestrane::player
{

// The window's native full screen.
class NativeFullScreen
{
public:
    virtual ~NativeFullScreen() = default;
    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
};

// The full-screen state of a window: the given one, else the application's first visible
// top-level window.
class WindowFullScreen final : public NativeFullScreen
{
public:
    explicit WindowFullScreen(QWindow *window = nullptr);
    bool isFullScreen() const override;
    void setFullScreen(bool on) override;

private:
    QWindow *window() const;
    QPointer<QWindow> m_window;
};

class FullScreenNotifier : public state::ChangeNotifier
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application's one switch comes from the composition root")
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
public:
    // native: null for the application's window; clock: null for the default clock.
    explicit FullScreenNotifier(std::unique_ptr<NativeFullScreen> native = nullptr,
        async::Clock *clock = nullptr);
    ~FullScreenNotifier() override;

    bool enabled() const { return m_enabled; }
    // Stores a changed value and notifies; the window stays as it is.
    void setEnabled(bool enabled);
    // Flips the switch (one notification), follows it with the window's native full screen
    // after the next frame, then notifies again.
    Q_INVOKABLE void toggle();

    bool windowWasFullScreen() const { return m_windowWasFullScreen; }

    // Ends the notifier with the application; a pending window change is dropped.
    void dispose();

private:
    std::unique_ptr<NativeFullScreen> m_native;
    async::Clock *m_clock;
    bool m_enabled = false;
    bool m_windowWasFullScreen = false;
    async::TimerHandle m_deferred;
};

} // namespace kestrane::player
