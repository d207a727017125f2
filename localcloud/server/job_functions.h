#pragma once
// The server function "send_notification" ({"title", "body"}): a data manager's machine tells the
// members of a project that one of its jobs ended. The title names the project; the caller must
// be a member of a project of that name with the right "transfers" there (PERMISSION_DENIED
// otherwise). Every member of those projects is notified on each device whose push token their
// user document lists ("notificationTokens", device id to token), through the push relay. The
// answer is {"sent": the count of messages queued}.

#include "functions.h"
#include "push_relay.h"

namespace kestrane::firebase
{
class Firestore;
}

namespace kestrane::cloud
{

void addJobFunctions(Functions &functions, firebase::Firestore &db, PushRelay &push);

} // namespace kestrane::cloud
