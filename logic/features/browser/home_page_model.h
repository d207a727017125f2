#pragma once
// The face of the home page's frame: the current project's name and client for the title and
// the quiet body, and the way to the projects page when no project is chosen.
//
// The composition root makes it over the application's current project and user and its
// navigator; tests hand in theirs.

#include "features/navigation/navigator.h"
#include "features/projects/project.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kestrane::state
{
class ChangeNotifier;
}

namespace kestrane::browser
{

class HomePageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The composition root makes the screen models")
    // Whether a project is chosen (its id is not empty).
    Q_PROPERTY(bool hasProject READ hasProject NOTIFY projectChanged)
    Q_PROPERTY(QString projectName READ projectName NOTIFY projectChanged)
    Q_PROPERTY(QString projectClient READ projectClient NOTIFY projectChanged)
    // The project requires a second factor that the signed-in user does not use: the page shows
    // the lock screen instead of the project.
    Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)

public:
    struct Sources {
        // The current project, read again whenever `changes` notifies.
        std::function<projects::Project()> project;
        state::ChangeNotifier *changes = nullptr;
        std::shared_ptr<navigation::INavigator> navigator;
        // Whether the signed-in user's record says a second factor is in use, read again
        // whenever `userChanges` notifies.
        std::function<bool()> userUsesSecondFactor;
        state::ChangeNotifier *userChanges = nullptr;
    };

    explicit HomePageModel(Sources sources, QObject *parent = nullptr);
    ~HomePageModel() override;

    bool hasProject() const { return !m_project.id.isEmpty(); }
    QString projectName() const { return m_project.name; }
    QString projectClient() const { return m_project.client; }
    bool locked() const { return m_locked; }

    // Goes to the projects page.
    Q_INVOKABLE void openProjects();

Q_SIGNALS:
    void projectChanged();
    void lockedChanged();

private:
    void start();
    void readProject();
    void readLock();

    Sources m_sources;
    projects::Project m_project = projects::Project::empty();
    bool m_locked = false;
};

} // namespace kestrane::browser
