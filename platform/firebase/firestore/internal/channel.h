#pragma once
// The one configuration of every gRPC channel to the document store: the program's client, the
// local cloud's (which uses the same client) and the tools that speak to the store directly.

#include "firebase/firestore/firestore_options.h"

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>

namespace kestrane::firebase::detail
{

// Keepalive pings within what the servers permit. The Firestore emulator (grpc-java's default
// policy) accepts a ping every five minutes at most, and only while a call is open; more, and it
// closes the connection with GOAWAY "too_many_pings", failing the calls on it. So: no pings on a
// connection without calls, the first one after six minutes without traffic.
inline constexpr std::chrono::milliseconds kKeepaliveTime { 6 * 60'000 };
inline constexpr std::chrono::milliseconds kKeepaliveTimeout { 20'000 };

grpc::ChannelArguments channelArguments();
// To the emulator of the options when it has one (without TLS), else to their host over TLS.
std::shared_ptr<grpc::Channel> makeChannel(const FirestoreOptions &options);

} // namespace kestrane::firebase::detail
