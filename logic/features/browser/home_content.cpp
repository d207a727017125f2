/*
 * Walks a ladder of early returns over one snapshot of inputs, so a check may lean on those above
 * it: `*in.projects` is read after the null check.
 */
#include "features/browser/home_content.h"

namespace kestrane::browser
{

HomeContent homeContent(const HomeInputs &in)
{
    if (in.otherProjectChosen)
        return HomeContent::Empty;
    if (in.mfaRequired && !in.userUsesSecondFactor)
        return HomeContent::Lock;
    if (!in.projects)
        return HomeContent::Empty;
    if (*in.projects == 0)
        return HomeContent::NoProject;
    if (in.projectId.isEmpty())
        return HomeContent::NoProjectId;
    if (!in.dailies)
        return HomeContent::BinsOnly;
    const auto *loaded = in.clips.as<ClipsState::Loaded>();
    if (!loaded)
        return HomeContent::Empty;
    const Counter &counter = loaded->counter;
    // All three must be empty: 3 clips with no dates and no scenes go on to Days.
    if (counter.clips == 0 && loaded->dates.isEmpty() && counter.scenes == 0)
        return HomeContent::NoClips;
    if (loaded->dates.size() == 1 && counter.scenes == 0)
        return HomeContent::OneDay;
    if (counter.scenes == 0)
        return HomeContent::Days;
    return HomeContent::Tabs;
}

} // namespace kestrane::browser
