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
    Q_PROPERTY(bool mounted READ isMounted WRITE setMounted NOTIFY mountedChanged)
public:
    struct Notice {
        QString text;
        async::Duration duration;
        bool operator==(const Notice &) const = default;
    };

    // clock runs the durations (the default clock when null).
    explicit ScaffoldMessenger(async::Clock *clock = nullptr, QObject *parent = nullptr);

    // The QML face: the root messenger.
    static ScaffoldMessenger *create(QQmlEngine *, QJSEngine *);

    void showSnackBar(const QString &text, async::Duration duration);
    Q_INVOKABLE void hideCurrentSnackBar();

    QString text() const { return m_current ? m_current->text : QString(); }
    bool showing() const { return m_current.has_value(); }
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
