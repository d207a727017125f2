/*
 * Runs the watermark rule over a table of projects, crossing the project's wish with the viewer's
 * permissions.
 */
#include "features/player/watermark.h"

#include <gtest/gtest.h>

namespace kestrane::player
{
namespace
{

TEST(Watermark, ShownWhenTheProjectAsksAndTheViewerMayNotHideIt)
{
    using users::Permission;
    struct Case {
        bool addWatermark;
        QList<Permission> permissions;
        bool shown;
    };
    // The second row has admin but not hideWatermark and still shows the mark: only that one
    // permission hides it.
    const Case cases[] = {
        { true, {}, true },
        { true, { Permission::dailies, Permission::admin }, true },
        { true, { Permission::dailies, Permission::hideWatermark }, false },
        { false, {}, false },
        { false, { Permission::hideWatermark }, false },
    };
    for (const Case &c : cases) {
        projects::Project project = projects::Project::empty();
        project.addWatermark = c.addWatermark;
        project.permissions = c.permissions;
        // The wish and the number of permissions identify the failing row.
        EXPECT_EQ(watermarkShown(project), c.shown)
            << c.addWatermark << " " << c.permissions.size();
    }
}

} // namespace
} // namespace kestrane::player
