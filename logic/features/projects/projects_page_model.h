#pragma once
// The face of the projects page: the cards of the signed-in user's projects (a list model), the
// add button, the card menus with their typed-name confirmation, the choice of a project and the
// notices of archived and restored projects.
//
// Made in QML, it takes the running application's projects state holder, current user and
// current project, the router, the demo user id and the root messenger. Tests hand in theirs
// through the C++ constructor.

#include "change_notifiers/current_user.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/navigation/navigator.h"
#include "features/projects/project_menu.h"
#include "features/projects/projects_cubit.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrane::projects
{

class ProjectsPageModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // "empty", "progress" or "list".
    Q_PROPERTY(QString body READ body NOTIFY bodyChanged)
    Q_PROPERTY(bool showAddButton READ showAddButton NOTIFY userChanged)
    // "none", "asking" (the dialog with the text field) or "retry" (the alert).
    Q_PROPERTY(QString confirmation READ confirmation NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmHint READ confirmHint NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmButton READ confirmButton NOTIFY confirmationChanged)

public:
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

    explicit ProjectsPageModel(QObject *parent = nullptr);
    explicit ProjectsPageModel(Sources sources, QObject *parent = nullptr);
    ~ProjectsPageModel() override;

    void classBegin() override { }
    void componentComplete() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString body() const { return m_body; }
    bool showAddButton() const;
    QString confirmation() const;
    QString confirmTitle() const { return m_confirm ? m_confirm->title : QString(); }
    QString confirmMessage() const { return m_confirm ? m_confirm->message : QString(); }
    QString confirmHint() const { return m_confirm ? m_confirm->hint : QString(); }
    QString confirmButton() const { return m_confirm ? m_confirm->button : QString(); }

    // The project of a card: leaves the page first, then makes it the current project.
    Q_INVOKABLE void select(int row);
    // The add button: the project creation over this page.
    Q_INVOKABLE void addProject();
    // The app bar's back button: back to the home page.
    Q_INVOKABLE void close();
    // A menu entry (a MenuChoice) of a card: restore at once; archive, delete and leave after
    // the typed-name confirmation.
    Q_INVOKABLE void choose(int row, int choice);
    // The confirmation dialog's answer: the typed name runs the action, any other text shows
    // the alert.
    Q_INVOKABLE void submitConfirmation(const QString &typed);
    // The dialog's or the alert's Cancel (or a dismissal of the dialog): no.
    Q_INVOKABLE void cancelConfirmation();
    // The alert's OK: the dialog again, with the same texts.
    Q_INVOKABLE void retryConfirmation();

    // The projects shown (tests).
    const QList<Project> &projects() const { return m_projects; }

Q_SIGNALS:
    void bodyChanged();
    void userChanged();
    void confirmationChanged();

private:
    struct Confirmation {
        MenuChoice choice;
        Project project;
        bool retry = false;
        QString title, message, hint, button;
    };

    void start();
    void onState();
    void setList(const QList<Project> &list);
    void refreshMenus();
    QString uid() const;
    QString demoUserId() const;
    QString dateText(const Project &project) const;
    QVariantList menuOf(const Project &project) const;
    authentication::ScaffoldMessenger &messenger() const;
    void run(MenuChoice choice, const Project &project);

    Sources m_sources;
    bool m_started = false;
    QString m_body = QStringLiteral("empty");
    QList<Project> m_projects;
    std::optional<Confirmation> m_confirm;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_userConnection;
};

} // namespace kestrane::projects
