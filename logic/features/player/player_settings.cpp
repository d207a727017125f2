/*
 * Passes the time code flag through to its sources, with m_kept as the fallback where no getter is
 * given, and signals on a write or a store change.
 */
#include "features/player/player_settings.h"

namespace kestrane::player
{

PlayerSettings::PlayerSettings(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    if (m_sources.changes)
        connect(m_sources.changes, &state::ChangeNotifier::changed, this,
            &PlayerSettings::showTimecodeChanged);
}

bool PlayerSettings::showTimecode() const
{
    return m_sources.showTimecode ? m_sources.showTimecode() : m_kept;
}

void PlayerSettings::setShowTimecode(bool show)
{
    // Writing back the current value signals nothing.
    if (show == showTimecode())
        return;
    m_kept = show;
    if (m_sources.setShowTimecode)
        m_sources.setShowTimecode(show);
    Q_EMIT showTimecodeChanged();
}

} // namespace kestrane::player
