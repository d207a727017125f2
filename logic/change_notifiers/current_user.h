#pragma once
// The signed-in user's record; the empty record while nobody is signed in.

#include "change_notifiers/value_notifier.h"
#include "features/users/user_info.h"

namespace kestrane::change_notifiers
{

class CurrentUser : public ValueNotifier<users::UserInfo>
{
    Q_OBJECT
public:
    CurrentUser() = default;
};

} // namespace kestrane::change_notifiers
