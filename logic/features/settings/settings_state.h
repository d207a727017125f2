#pragma once
// The states of the settings' state holder: nothing read yet, then the machine's folders, the
// beta switch and the user's company.

#include "features/company/company.h"
#include "state/closed_state.h"

#include <QString>

#include <cstddef>
#include <variant>

namespace kestrane::settings
{

// The page keeps its own record of the setting it shows; the holder always says none.
enum class SettingOpen { none };
QString settingOpenText(SettingOpen value); // "SettingOpen.none"

struct SettingsState : state::ClosedState<SettingsState> {
    using Initial = state::Initial;
    struct Loaded {
        SettingOpen settingOpen = SettingOpen::none;
        QString settingTitle;
        QString uploadRootFolder;
        QString downloadRootFolder;
        company::Company company;
        bool betaEnabled = false;
        // Why a folder can not be used (empty when it can): it is a link, or another user's,
        // in a folder that everybody may write. Not part of the text form.
        QString uploadFolderProblem;
        QString downloadFolderProblem;
        bool operator==(const Loaded &) const = default;
    };

    using Variant = std::variant<Initial, Loaded>;
    Variant value;

    static SettingsState initial() { return { {}, Initial {} }; }
    static SettingsState loaded(Loaded loaded) { return { {}, std::move(loaded) }; }

    // The value of `loaded` for the loaded state, else of `orElse`.
    template <typename L, typename E> auto maybeWhen(L &&loaded, E &&orElse) const
    {
        if (const Loaded *l = as<Loaded>())
            return loaded(*l);
        return orElse();
    }

    // "SettingsState.initial()" or "SettingsState.loaded(settingOpen: SettingOpen.none,
    // settingTitle: , uploadRootFolder: ..., downloadRootFolder: ..., company: ...,
    // betaEnabled: false)".
    QString toString() const;
    bool operator==(const SettingsState &) const = default;
};

size_t qHash(const SettingsState &state, size_t seed = 0);

} // namespace kestrane::settings
