/*
 * Picks the source of the device identifier when the code is compiled: the system UUID on macOS,
 * an exception on other targets.
 */
#include "features/authentication/device_id.h"

#include "app/target_platform.h"
#include "channels/method_channel.h"
#include "utils/system_uuid.h"

namespace kestrane::authentication
{

QCoro::Task<QString> getDeviceId()
{
    if constexpr (app::isMacOS()) {
        co_return utils::getSystemUUID();
    } else {
        throw channels::PlatformException(QStringLiteral("unimplemented"), QString());
    }
}

} // namespace kestrane::authentication
