#pragma once
// The face of the API tokens' editor: the live list of the tokens of the project it shows (the
// current project; it follows every change of it, and drops the former project's list at once),
// a new token with both permissions, the deletion of a token, and its copy to the clipboard.
// Creation and deletion act on the project whose list is shown.

#include "change_notifiers/current_project.h"
#include "features/settings/api_token.h"
#include "repositories/database_repository.h"
#include "utils/qml/keyed_list_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kestrane::settings
{

class ApiSettingsModel : public utils::RecordListModel<ApiToken>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screens make the screen models")
    Q_PROPERTY(QString projectId READ projectId NOTIFY projectChanged)

public:
    struct Sources {
        QPointer<change_notifiers::CurrentProject> currentProject;
        repositories::IDatabaseRepository *database = nullptr;
    };

    explicit ApiSettingsModel(Sources sources, QObject *parent = nullptr);
    ~ApiSettingsModel() override;

    // The project whose tokens are shown.
    QString projectId() const { return m_projectId; }
    // Whether the live list is subscribed (tests).
    bool subscribed() const { return m_subscription.isActive(); }

    // "+": a new token of 64 lower-case hexadecimal digits, read and write, not awaited.
    Q_INVOKABLE void create();
    // The bin button: at once, without confirmation, not awaited.
    Q_INVOKABLE void remove(int row);
    // The token's text on the clipboard.
    Q_INVOKABLE void copy(int row);

Q_SIGNALS:
    void projectChanged();

private:
    void follow();

    Sources m_sources;
    QString m_projectId;
    async::Subscription m_subscription;
};

} // namespace kestrane::settings
