#pragma once
// The Silverstack projects on this machine, found below the user's "Library/Application
// Support/Pomfort" folder and watched there.

#include "app/placeholder.h"

namespace kestrane::silverstack
{

class SilverstackRepository : public app::Placeholder
{
public:
    SilverstackRepository();
};

} // namespace kestrane::silverstack
