#pragma once
// Shared selections that many screens watch (the current user, project, company, ...).

#include <QObject>

namespace kestrane::state
{

// A QObject with one signal, changed(). Subclasses change their data and then call
// notifyListeners().
class ChangeNotifier : public QObject
{
    Q_OBJECT
public:
    explicit ChangeNotifier(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

} // namespace kestrane::state
