#pragma once
// What the browser's home page shows, decided from the current project, the signed-in user, the
// projects state and the clips state. The first rule that matches wins.

#include "features/browser/clips_state.h"

#include <QString>

#include <optional>

namespace kestrane::browser
{

enum class HomeContent {
    Lock, // the project requires a second factor that the user does not use
    Empty, // the bare frame (projects or clips not loaded yet)
    NoProject, // the user has no projects: offers to create one
    NoProjectId, // no project chosen: an empty area in the frame
    BinsOnly, // the user may not browse the footage: the bins list
    NoClips, // the project has no clips
    OneDay, // one shooting day without scenes: that day's clips
    Days, // the shooting days alone
    Tabs, // days, scenes and bins in tabs
};

struct HomeInputs {
    // Another project is chosen and its record is on its way: what is known is the former's.
    bool otherProjectChosen = false;
    bool mfaRequired = false; // of the current project
    bool userUsesSecondFactor = false; // the signed-in user's record says so
    // The number of projects of the last LoadSuccess; none while the projects have not loaded.
    std::optional<int> projects;
    QString projectId;
    bool dailies = false; // the user's permission in the current project
    ClipsState clips = ClipsState::initial();
};

HomeContent homeContent(const HomeInputs &inputs);

} // namespace kestrane::browser
