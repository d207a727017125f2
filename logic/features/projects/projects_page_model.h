#pragma once
// The face of the projects page: the cards of the signed-in user's projects (a list model), the
// add button, the card menus with their typed-name confirmation, the choice of a project and the
// notices of archived and restored projects.
//
// The composition root makes it with the application's projects state holder, current user and
// current project and its navigator; tests hand in theirs.

#include "change_notifiers/current_user.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/navigation/navigator.h"
#include "features/projects/project_confirmation.h"
#include "features/projects/project_menu.h"
#include "features/projects/projects_cubit.h"
#include "utils/qml/keyed_list_model.h"
#include "utils/qml/screen_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrane::projects
{

class ProjectsPageModel : public utils::KeyedListModel
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(bool showAddButton READ showAddButton NOTIFY userChanged)
    // The typed-name confirmation of the card menus.
    Q_PROPERTY(kestrane::projects::ProjectConfirmation *confirmation READ confirmation CONSTANT)

public:
    // What the page's body shows: nothing yet, the progress ring, or the cards.
    enum class Body { Empty, Progress, List };
    Q_ENUM(Body)

    enum Role {
        ProjectIdRole = Qt::UserRole + 1,
        NameRole,
        ClientRole,
        ArchivedRole,
        DateTextRole,
        // The menu entries: a list of maps {"choice": int (MenuChoice), "text": ...}.
        MenuRole,
    };
    Q_ENUM(Role)

    struct Sources {
        QPointer<ProjectsCubit> cubit;
        QPointer<change_notifiers::CurrentUser> currentUser;
        std::function<void(const QString &)> setCurrentProjectId;
        std::shared_ptr<navigation::INavigator> navigator;
        QPointer<authentication::ScaffoldMessenger> messenger; // null: the root messenger
        std::optional<QString> demoUserId; // none: the setting "demo.userId"
        std::optional<QString> localeName; // none: the current default locale
    };

    explicit ProjectsPageModel(Sources sources, QObject *parent = nullptr);
    ~ProjectsPageModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Body body() const { return m_body; }
    bool showAddButton() const;
    ProjectConfirmation *confirmation() { return &m_confirmation; }

    // The project of a card: leaves the page first, then makes it the current project.
    Q_INVOKABLE void select(int row);
    // The add button: the project creation over this page.
    Q_INVOKABLE void addProject();
    // The app bar's back button: back to the home page.
    Q_INVOKABLE void close();
    // A menu entry (a MenuChoice) of a card: restore at once; archive, delete and leave after
    // the typed-name confirmation.
    Q_INVOKABLE void choose(int row, int choice);

    // The projects shown (tests).
    const QList<Project> &projects() const { return m_projects; }

Q_SIGNALS:
    void bodyChanged();
    void userChanged();

private:
    void start();
    void onState();
    // Brings the rows to the new list with row removals, moves, inserts and changes (the same
    // id is the same row), so that the view keeps its place.
    void setList(const QList<Project> &list);
    void setBody(Body body);
    void refreshMenus();
    QString uid() const;
    QString demoUserId() const;
    QString dateText(const Project &project) const;
    QVariantList menuOf(const Project &project) const;
    authentication::ScaffoldMessenger &messenger() const;
    void run(MenuChoice choice, const Project &project);

    Sources m_sources;
    Body m_body = Body::Empty;
    QList<Project> m_projects;
    ProjectConfirmation m_confirmation;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_userConnection;
};

} // namespace kestrane::projects
