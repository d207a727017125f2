#pragma once
// The base of the screens that the pages' tests hand to the pages: it records what the pages
// asked, in order, for the test to read (a navigation as "go:<location>"), and tells QML of each
// change through `changed`. A fake names the record in QML as its own property (`calls`,
// `events`) and adds what it records itself.

#include "app/screens.h"
#include "features/navigation/navigator.h"

#include <QObject>
#include <QStringList>

namespace kestrane::test_support
{

class RecordingScreens : public app::Screens, public navigation::INavigator
{
    Q_OBJECT

public:
    explicit RecordingScreens(QObject *parent = nullptr);

    QStringList recorded() const { return m_recorded; }

    void go(const QString &location) override;

Q_SIGNALS:
    void changed();

protected:
    void record(const QString &entry);
    // Forgets the record; the fake tells of the change once it has cleared the rest.
    void forgetRecord() { m_recorded.clear(); }

private:
    QStringList m_recorded;
};

} // namespace kestrane::test_support
