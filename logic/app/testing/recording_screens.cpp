/*
 * Turns a navigation into a text entry and sends it through the same append-then-signal step that
 * subclasses use for theirs.
 */
#include "app/testing/recording_screens.h"

namespace kestrane::test_support
{

RecordingScreens::RecordingScreens(QObject *parent)
    : app::Screens(parent)
{
}

void RecordingScreens::go(const QString &location)
{
    record(QStringLiteral("go:") + location);
}

void RecordingScreens::record(const QString &entry)
{
    m_recorded.append(entry);
    Q_EMIT changed();
}

} // namespace kestrane::test_support
