#include "main_menu.h"

#include "app_delegate.h"
#include "application.h"

#include <QShortcut>
#include <QWindow>

namespace kestrane::shell
{

void installMainMenu(QWindow &window, Application &application, AppDelegate &delegate)
{
    // Ctrl+Q, and the platform's own Quit keys where it has others (some platforms have none).
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(kQuitShortcut))
        quitKeys.prepend(kQuitShortcut);
    auto *quit = new QShortcut(&window);
    quit->setKeys(quitKeys);
    quit->setObjectName(QStringLiteral("quitShortcut"));
    QObject::connect(quit, &QShortcut::activated, &application, &Application::terminate);

    auto *updates = new QShortcut(kCheckForUpdatesShortcut, &window);
    updates->setObjectName(QStringLiteral("checkForUpdatesShortcut"));
    QObject::connect(
        updates, &QShortcut::activated, &window, [&delegate] { delegate.checkForUpdates(); });
}

} // namespace kestrane::shell
