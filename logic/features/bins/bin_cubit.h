#pragma once
// One bin's clips and its player.

#include "app/placeholder.h"
#include "features/player/full_screen_notifier.h"

#include <optional>

namespace kestrane::bins
{

class BinCubit : public app::Placeholder
{
public:
    BinCubit(QString binId, player::FullScreenNotifier &fullScreenNotifier,
        std::optional<QString> playClipId, QString projectId, QString userId)
        : app::Placeholder(QStringLiteral("BinCubit"))
        , binId(std::move(binId))
        , playClipId(std::move(playClipId))
        , projectId(std::move(projectId))
        , userId(std::move(userId))
    {
    }
    const QString binId;
    const std::optional<QString> playClipId;
    const QString projectId;
    const QString userId;
};

} // namespace kestrane::bins
