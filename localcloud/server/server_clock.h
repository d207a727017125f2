#pragma once
// The time kestrane-cloud goes by: the system time moved by an offset that tests may set (to let
// tokens and signed addresses expire without waiting).

#include <QDateTime>

namespace kestrane::cloud
{

class ServerClock
{
public:
    QDateTime now() const { return QDateTime::currentDateTimeUtc().addSecs(m_offsetSeconds); }
    qint64 nowSeconds() const { return now().toSecsSinceEpoch(); }
    qint64 nowMilliseconds() const { return now().toMSecsSinceEpoch(); }

    qint64 offsetSeconds() const { return m_offsetSeconds; }
    void setOffsetSeconds(qint64 seconds) { m_offsetSeconds = seconds; }

private:
    qint64 m_offsetSeconds = 0;
};

} // namespace kestrane::cloud
