#pragma once
// The face of the project creation: the two steps (details, confirmation), the choice of how the
// metadata arrive (a Silverstack link or ALE files), and for ALE files the new project made by the
// server function "create_new_project", awaited in the user's project list and made current.
//
// The confirmation step opens once the created project is the current one (its id, not any other
// change of the current project). A failed creation ends the busy state and shows its error; a
// second press while busy creates nothing; closing the page ends the wait for the new project.
//
// The composition root makes it with the application's services; tests hand in theirs.

#include "features/help/url_launcher.h"
#include "features/navigation/navigator.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/projects_repository.h"
#include "state/change_notifier.h"
#include "utils/qml/screen_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrane::projects
{

enum class ProjectMetadataType { silverstack, ale };
// "ProjectMetadataType.silverstack", "ProjectMetadataType.ale".
QString toString(ProjectMetadataType type);

// The arguments of "create_new_project" for a project made now.
QVariantMap createNewProjectArguments(
    const QString &name, const QString &client, const QString &companyId);

class AddProjectPageModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    // 0: details, 1: confirmation.
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    // "silverstack" or "ale".
    Q_PROPERTY(QString metadataType READ metadataTypeName NOTIFY metadataTypeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The confirmation step's header may be tapped.
    Q_PROPERTY(bool confirmationReached READ confirmationReached NOTIFY stepChanged)
    // The failure of the last creation; empty when there is none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QUrl documentationUrl READ documentationUrl CONSTANT)

public:
    struct Sources {
        std::shared_ptr<repositories::CloudFunctionRepository> functions;
        repositories::IProjectsRepository *projects = nullptr;
        // The current project: its notifier, the id of the project it holds and the setter.
        QPointer<state::ChangeNotifier> currentProject;
        std::function<QString()> currentProjectId;
        std::function<void(const QString &)> setCurrentProjectId;
        std::function<QString()> companyId;
        std::function<QString()> userId;
        std::shared_ptr<navigation::INavigator> navigator;
        help::UrlLauncher launchUrl;
    };

    explicit AddProjectPageModel(Sources sources, QObject *parent = nullptr);
    ~AddProjectPageModel() override;

    int step() const { return m_step; }
    ProjectMetadataType metadataType() const { return m_type; }
    QString metadataTypeName() const;
    bool busy() const { return m_busy; }
    bool confirmationReached() const { return m_confirmationReached; }
    QString error() const { return m_error; }
    QUrl documentationUrl() const;
    // The id of the project that was current when the page opened.
    const QString &initialProjectId() const { return m_initialProjectId; }

    Q_INVOKABLE void chooseMetadataType(const QString &type);
    // A tap on a step's header (the confirmation only once reached).
    Q_INVOKABLE void selectStep(int step);
    // The message under the name field, empty when the name is valid (only an empty name is not).
    Q_INVOKABLE QString nameError(const QString &name) const;
    // CONTINUE with the form's texts: creates the project (see above).
    Q_INVOKABLE void continueWith(const QString &name, const QString &client);
    QCoro::Task<void> create(QString name, QString client);
    Q_INVOKABLE void openDocumentation();
    // OK, CANCEL and the dialog's close: back to the projects page.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void stepChanged();
    void metadataTypeChanged();
    void busyChanged();
    void errorChanged();

private:
    void start();
    void onCurrentProject();
    void waitForProject(const QString &projectId);
    void setBusy(bool busy);
    void setError(const QString &error);

    Sources m_sources;
    bool m_closed = false;
    int m_step = 0;
    ProjectMetadataType m_type = ProjectMetadataType::silverstack;
    bool m_busy = false;
    bool m_confirmationReached = false;
    QString m_error;
    QString m_initialProjectId;
    QString m_createdProjectId;
    async::Subscription m_wait;
    QMetaObject::Connection m_currentConnection;
};

} // namespace kestrane::projects
