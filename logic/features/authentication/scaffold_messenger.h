#pragma once
// The application-wide messenger: notices (short texts shown at the bottom of the window for a
// while) from code without a screen of its own. rootScaffoldMessengerKey() is the one messenger of
// the application; the window shows it with the item RootNotices, which mounts it. Notices are
// shown one at a time, in the order they were asked for.

#include "async/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace kestrane::authentication
{

class ScaffoldMessenger : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
    // The label of the current notice's action; empty when it has none.
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY currentChanged)
    Q_PROPERTY(bool mounted READ isMounted WRITE setMounted NOTIFY mountedChanged)
public:
    struct Notice {
        QString text;
        async::Duration duration;
        QString actionLabel; // empty: no action
        bool operator==(const Notice &other) const
        {
            return text == other.text && duration == other.duration
                && actionLabel == other.actionLabel;
        }
        std::function<void()> onAction; // run when the action is pressed
    };

    // clock runs the durations (the default clock when null). Not default-constructible on
    // purpose: Qt 6.4 makes a QML singleton with its default constructor when it has one, and
    // QML would then show a messenger of its own instead of the root one that create() gives.
    explicit ScaffoldMessenger(async::Clock *clock, QObject *parent = nullptr);

    // The QML face: the root messenger.
    static ScaffoldMessenger *create(QQmlEngine *, QJSEngine *);

    void showSnackBar(const QString &text, async::Duration duration);
    // A notice with an action button: pressing it runs onAction and hides the notice.
    void showSnackBar(const QString &text, async::Duration duration, const QString &actionLabel,
        std::function<void()> onAction);
    // The action of the current notice (nothing when it has none).
    Q_INVOKABLE void triggerAction();
    Q_INVOKABLE void hideCurrentSnackBar();

    QString text() const { return m_current ? m_current->text : QString(); }
    bool showing() const { return m_current.has_value(); }
    QString actionLabel() const { return m_current ? m_current->actionLabel : QString(); }
    const std::optional<Notice> &current() const { return m_current; }
    // Notices waiting behind the current one.
    const std::deque<Notice> &queue() const { return m_queue; }

    bool isMounted() const { return m_mounted; }
    void setMounted(bool mounted);

Q_SIGNALS:
    void currentChanged();
    void mountedChanged();
    void noticeShown(const QString &text, int durationMs);

private:
    void showNext();

    async::Clock *m_clock;
    std::optional<Notice> m_current;
    std::deque<Notice> m_queue;
    async::TimerHandle m_timer;
    bool m_mounted = false;
};

// The application's messenger, made on first use.
ScaffoldMessenger &rootScaffoldMessengerKey();

} // namespace kestrane::authentication
