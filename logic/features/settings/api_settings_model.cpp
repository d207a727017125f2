/*
 * Mirrors one project's API tokens into list rows: a change of the current project leads to
 * follow(), which swaps the subscription, and each list the repository delivers replaces the rows.
 * create() and remove() write to the repository and leave the rows alone; their effect comes back
 * through that subscription.
 */
#include "features/settings/api_settings_model.h"

#include "async/tasks.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kestrane::settings
{

ApiSettingsModel::ApiSettingsModel(Sources sources, QObject *parent)
    : utils::RecordListModel<ApiToken>([](const ApiToken &t) { return t.id; },
        {
            { "tokenId", [](const ApiToken &t) { return QVariant(t.id); } },
            { "token", [](const ApiToken &t) { return QVariant(t.token); } },
            { "readPermission", [](const ApiToken &t) { return QVariant(t.readPermission); } },
            { "writePermission", [](const ApiToken &t) { return QVariant(t.writePermission); } },
        },
        parent)
    , m_sources(std::move(sources))
{
    if (m_sources.currentProject)
        connect(m_sources.currentProject, &state::ChangeNotifier::changed, this,
            &ApiSettingsModel::follow);
    follow();
}

ApiSettingsModel::~ApiSettingsModel() = default;

void ApiSettingsModel::follow()
{
    const QString id
        = m_sources.currentProject ? m_sources.currentProject->project().id : QString();
    // A repeated notice for a project whose list is live must not empty the rows. The same id
    // without a live subscription goes on and subscribes anew.
    if (id == m_projectId && (m_subscription.isActive() || id.isEmpty()))
        return;
    // Cancelled before the rows are emptied, so that the former project's listener cannot fill
    // them again.
    m_subscription.cancel();
    m_projectId = id;
    setItems({});
    Q_EMIT projectChanged();
    if (id.isEmpty() || !m_sources.database)
        return;
    m_subscription = m_sources.database->apiTokens(id).listen(
        [this](const QList<ApiToken> &tokens) { setItems(tokens); });
}

void ApiSettingsModel::create()
{
    if (m_projectId.isEmpty() || !m_sources.database)
        return;
    auto add = m_sources.database->addApiToken(m_projectId, ApiToken::create());
    async::startDetached(std::move(add));
}

void ApiSettingsModel::remove(int row)
{
    // The live list may have shrunk since the page drew the row, and at(row) needs one from 0 to
    // rowCount() - 1.
    if (row < 0 || row >= rowCount() || !m_sources.database)
        return;
    async::startDetached(m_sources.database->deleteApiToken(m_projectId, at(row)));
}

void ApiSettingsModel::copy(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(at(row).token);
}

} // namespace kestrane::settings
