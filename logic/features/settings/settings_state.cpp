/*
 * Gives the settings state its text form and its hash; a state that is not loaded gets a fixed
 * text and a hash of the seed alone.
 */
#include "features/settings/settings_state.h"

#include <QHashFunctions>

namespace kestrane::settings
{

QString settingOpenText(SettingOpen)
{
    return QStringLiteral("SettingOpen.none");
}

QString SettingsState::toString() const
{
    const Loaded *l = as<Loaded>();
    if (!l)
        return QStringLiteral("SettingsState.initial()");
    // The two folder problems are left out here, so states that differ only in them read alike
    // although they are not equal.
    return QStringLiteral("SettingsState.loaded(settingOpen: ") + settingOpenText(l->settingOpen)
        + QStringLiteral(", settingTitle: ") + l->settingTitle
        + QStringLiteral(", uploadRootFolder: ") + l->uploadRootFolder
        + QStringLiteral(", downloadRootFolder: ") + l->downloadRootFolder
        + QStringLiteral(", company: ") + l->company.toString()
        + QStringLiteral(", betaEnabled: ")
        + (l->betaEnabled ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
}

size_t qHash(const SettingsState &state, size_t seed)
{
    const SettingsState::Loaded *l = state.as<SettingsState::Loaded>();
    if (!l)
        return ::qHash(0, seed);
    // Takes in the same fields as the defaulted equality of Loaded, so equal states hash alike.
    return qHashMulti(seed, static_cast<int>(l->settingOpen), l->settingTitle, l->uploadRootFolder,
        l->downloadRootFolder, l->company, l->betaEnabled, l->uploadFolderProblem,
        l->downloadFolderProblem);
}

} // namespace kestrane::settings
