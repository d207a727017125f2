#pragma once
// The stand-in base of services and state holders whose behaviour comes with later features. It
// keeps its name and records its close (state holders) or dispose (notifiers and services), so
// that the composition root's lifecycle can be followed and checked.

#include <QString>
#include <QStringList>

namespace kestrane::app
{

// Names of the stand-ins, and of the services that report it too (ZenMode, FullScreenNotifier),
// that were closed or disposed, in that order (for lifecycle checks).
QStringList &lifecycleTrace();

class Placeholder
{
public:
    explicit Placeholder(QString name)
        : m_name(std::move(name))
    {
    }
    virtual ~Placeholder() = default;
    const QString &placeholderName() const { return m_name; }

    int closeCount() const { return m_closed; }
    bool isClosed() const { return m_closed > 0; }
    // State holders close ...
    void close() { record(QStringLiteral("close")); }
    // ... notifiers and services are disposed.
    void dispose() { record(QStringLiteral("dispose")); }

private:
    void record(const QString &what)
    {
        ++m_closed;
        lifecycleTrace().append(m_name + QLatin1Char('.') + what);
    }
    QString m_name;
    int m_closed = 0;
};

} // namespace kestrane::app
