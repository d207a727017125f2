// Written by generate_l10n.py from intl/messages_en.json; do not edit.
#include "generated/l10n/l10n_qml.h"

#include "intl/message_lookup.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <functional>

namespace kestrane::l10n
{
namespace
{

using Accessor = std::function<QString(const S &, const QVariantList &)>;

const QHash<QString, Accessor> &accessors()
{
    static const QHash<QString, Accessor> table = {
        { QStringLiteral("clipCount"),
            [](const S &s, const QVariantList &arguments) {
                return s.clipCount(arguments.value(0).toInt());
            } },
        { QStringLiteral("clipsToBeUploaded"),
            [](const S &s, const QVariantList &arguments) {
                return s.clipsToBeUploaded(arguments.value(0).toInt());
            } },
        { QStringLiteral("clips_delete"),
            [](const S &s, const QVariantList &arguments) {
                return s.clips_delete(arguments.value(0).toInt());
            } },
        { QStringLiteral("clips_deleted"),
            [](const S &s, const QVariantList &arguments) {
                return s.clips_deleted(arguments.value(0).toInt());
            } },
        { QStringLiteral("clips_selected"),
            [](const S &s, const QVariantList &arguments) {
                return s.clips_selected(arguments.value(0).toInt());
            } },
        { QStringLiteral("invite_permissions_for_project"),
            [](const S &s, const QVariantList &arguments) {
                return s.invite_permissions_for_project(arguments.value(0).toString());
            } },
        { QStringLiteral("invite_sending_invite_to_email"),
            [](const S &s, const QVariantList &arguments) {
                return s.invite_sending_invite_to_email(arguments.value(0).toString());
            } },
        { QStringLiteral("login_mfa_challenge"),
            [](const S &s, const QVariantList &arguments) {
                return s.login_mfa_challenge(arguments.value(0).toString());
            } },
        { QStringLiteral("login_password_reset_link_has_been_sent"),
            [](const S &s, const QVariantList &arguments) {
                return s.login_password_reset_link_has_been_sent(arguments.value(0).toString());
            } },
        { QStringLiteral("mfa_challenge_text"),
            [](const S &s, const QVariantList &arguments) {
                return s.mfa_challenge_text(arguments.value(0).toString());
            } },
        { QStringLiteral("mfa_retry_in_button"),
            [](const S &s, const QVariantList &arguments) {
                return s.mfa_retry_in_button(arguments.value(0).toInt());
            } },
        { QStringLiteral("projects_archive_title"),
            [](const S &s, const QVariantList &arguments) {
                return s.projects_archive_title(arguments.value(0).toString());
            } },
        { QStringLiteral("projects_archived_on"),
            [](const S &s, const QVariantList &arguments) {
                return s.projects_archived_on(arguments.value(0).toString());
            } },
        { QStringLiteral("projects_created_on"),
            [](const S &s, const QVariantList &arguments) {
                return s.projects_created_on(arguments.value(0).toString());
            } },
        { QStringLiteral("projects_delete_title"),
            [](const S &s, const QVariantList &arguments) {
                return s.projects_delete_title(arguments.value(0).toString());
            } },
        { QStringLiteral("projects_leave_title"),
            [](const S &s, const QVariantList &arguments) {
                return s.projects_leave_title(arguments.value(0).toString());
            } },
        { QStringLiteral("projects_please_type_project_name"),
            [](const S &s, const QVariantList &arguments) {
                return s.projects_please_type_project_name(arguments.value(0).toString());
            } },
        { QStringLiteral("projects_project_archived"),
            [](const S &s, const QVariantList &arguments) {
                return s.projects_project_archived(arguments.value(0).toString());
            } },
        { QStringLiteral("projects_project_restored"),
            [](const S &s, const QVariantList &arguments) {
                return s.projects_project_restored(arguments.value(0).toString());
            } },
        { QStringLiteral("scene_title"),
            [](const S &s, const QVariantList &arguments) {
                return s.scene_title(arguments.value(0).toString());
            } },
        { QStringLiteral("search_scene_suggestion"),
            [](const S &s, const QVariantList &arguments) {
                return s.search_scene_suggestion(arguments.value(0).toString());
            } },
        { QStringLiteral("settings_active_users"),
            [](const S &s, const QVariantList &arguments) {
                return s.settings_active_users(arguments.value(0).toInt());
            } },
        { QStringLiteral("users_removed_from_project"),
            [](const S &s, const QVariantList &arguments) {
                return s.users_removed_from_project(
                    arguments.value(0).toString(), arguments.value(1).toString());
            } },
    };
    return table;
}

} // namespace

Strings::Strings(QJSEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    connect(intl::LocaleNotifier::instance(), &intl::LocaleNotifier::defaultLocaleChanged, this,
        &Strings::localeChanged);
}

Strings *Strings::create(QQmlEngine *, QJSEngine *jsEngine)
{
    // One per engine, owned by it.
    return new Strings(jsEngine);
}

QString Strings::localeName() const
{
    return intl::currentLocale();
}

void Strings::load(const QString &localeName)
{
    // Every loader completes at once, so the texts have changed when this returns.
    S::load(intl::LocaleId::fromName(localeName));
}

QString Strings::textFor(const QString &key, const QVariantList &arguments) const
{
    const auto it = accessors().constFind(key);
    if (it == accessors().constEnd()) {
        qWarning("S: no accessor with arguments named %s", qPrintable(key));
        return QString();
    }
    return (*it)(m_texts, arguments);
}

QJSValue Strings::function(const QString &key)
{
    if (const auto it = m_functions.constFind(key); it != m_functions.constEnd())
        return *it;
    if (!m_engine)
        return QJSValue();
    static const QString factorySource
        = QStringLiteral("(function (face, key) { return function () {"
                         " return face.textFor(key, Array.prototype.slice.call(arguments)); }; })");
    QJSValue factory = m_engine->evaluate(factorySource);
    QJSValue fn = factory.call({ m_engine->newQObject(this), QJSValue(key) });
    m_functions.insert(key, fn);
    return fn;
}

} // namespace kestrane::l10n
