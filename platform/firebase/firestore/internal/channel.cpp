#include "firebase/firestore/internal/channel.h"

namespace kestrane::firebase::detail
{

namespace
{

constexpr int kMaxReceiveMessageSize = 4 * 1024 * 1024;

} // namespace

grpc::ChannelArguments channelArguments()
{
    grpc::ChannelArguments args;
    // A dead connection under a live listener is noticed when a ping goes unanswered; the
    // listeners' own guard notices a stream that stops answering long before that.
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, static_cast<int>(kKeepaliveTime.count()));
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, static_cast<int>(kKeepaliveTimeout.count()));
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
    // Never two pings closer than the keepalive time while nothing else is sent, and at most two
    // without data in between (a quiet listener's connection).
    args.SetInt(GRPC_ARG_HTTP2_MIN_SENT_PING_INTERVAL_WITHOUT_DATA_MS,
        static_cast<int>(kKeepaliveTime.count()));
    args.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 2);
    // A call that a closing connection refused (a GOAWAY before the server took it) is started
    // again on a new connection by gRPC itself.
    args.SetInt(GRPC_ARG_ENABLE_RETRIES, 1);
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 30'000);
    // Every answer carries at most one document (1 MiB at most) and a little more: a length
    // beyond this is a stream out of step, and fails the call at once instead of waiting for
    // that many bytes.
    args.SetMaxReceiveMessageSize(kMaxReceiveMessageSize);
    return args;
}

std::shared_ptr<grpc::Channel> makeChannel(const FirestoreOptions &options)
{
    grpc::ChannelArguments args = channelArguments();
    if (!options.emulatorHost.isEmpty()) {
        // The emulator is local: never through an HTTP proxy from the environment.
        args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
        return grpc::CreateCustomChannel(
            options.emulatorHost.toStdString(), grpc::InsecureChannelCredentials(), args);
    }
    QString target = options.host;
    if (!target.contains(QLatin1Char(':')))
        target += QStringLiteral(":443");
    return grpc::CreateCustomChannel(
        target.toStdString(), grpc::SslCredentials(grpc::SslCredentialsOptions()), args);
}

} // namespace kestrane::firebase::detail
