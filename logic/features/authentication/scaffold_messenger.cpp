/*
 * Keeps one current notice and a queue behind it. Each request is queued first and shown at once
 * if nothing is current; otherwise it waits until the timer, a call or the action hides the one
 * before. Hiding either moves on to the next notice or announces that none is left.
 */
#include "features/authentication/scaffold_messenger.h"

#include <QQmlEngine>

namespace kestrane::authentication
{

ScaffoldMessenger::ScaffoldMessenger(async::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

ScaffoldMessenger *ScaffoldMessenger::create(QQmlEngine *, QJSEngine *)
{
    ScaffoldMessenger *messenger = &rootScaffoldMessengerKey();
    // Without this the QML engine could take ownership and delete the messenger that C++ code
    // still uses.
    QQmlEngine::setObjectOwnership(messenger, QQmlEngine::CppOwnership);
    return messenger;
}

void ScaffoldMessenger::showSnackBar(const QString &text, async::Duration duration)
{
    showSnackBar(text, duration, QString(), {});
}

void ScaffoldMessenger::showSnackBar(const QString &text, async::Duration duration,
    const QString &actionLabel, std::function<void()> onAction)
{
    m_queue.push_back(Notice { text, duration, actionLabel, std::move(onAction) });
    if (!m_current)
        showNext();
}

void ScaffoldMessenger::triggerAction()
{
    if (!m_current || !m_current->onAction)
        return;
    // The action may show a notice of its own: it comes after this one is gone.
    const std::function<void()> action = m_current->onAction;
    // Hiding destroys the stored function along with the notice, which is why a copy is called
    // afterwards.
    hideCurrentSnackBar();
    action();
}

void ScaffoldMessenger::hideCurrentSnackBar()
{
    // A notice hidden early must not leave its timer running, or it would cut the next one short.
    m_timer.cancel();
    m_current.reset();
    if (m_queue.empty())
        Q_EMIT currentChanged();
    else
        showNext();
}

void ScaffoldMessenger::showNext()
{
    m_current = m_queue.front();
    m_queue.pop_front();
    async::Clock &clock = m_clock ? *m_clock : async::defaultClock();
    m_timer = clock.singleShot(m_current->duration, [this] { hideCurrentSnackBar(); });
    Q_EMIT currentChanged();
    Q_EMIT noticeShown(m_current->text, int(m_current->duration.count()));
}

void ScaffoldMessenger::setMounted(bool mounted)
{
    if (m_mounted == mounted)
        return;
    m_mounted = mounted;
    Q_EMIT mountedChanged();
}

ScaffoldMessenger &rootScaffoldMessengerKey()
{
    static ScaffoldMessenger *messenger = new ScaffoldMessenger(nullptr);
    return *messenger;
}

} // namespace kestrane::authentication
