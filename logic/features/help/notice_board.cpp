#include "features/help/notice_board.h"

#include "logging/logger.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace kestrane::help
{

QObject *NoticeBoard::show(QQuickItem *anyItem, const QString &text, int durationMs)
{
    QQmlEngine *engine = anyItem ? qmlEngine(anyItem) : nullptr;
    QQuickWindow *window = anyItem ? anyItem->window() : nullptr;
    if (!engine || !window)
        return nullptr;
    QQmlComponent component(engine,
        QUrl(QStringLiteral("qrc:/qt/qml/Kestrane/features/help/WindowNotice.qml")),
        QQmlComponent::PreferSynchronous);
    QObject *notice = component.createWithInitialProperties(
        { { QStringLiteral("parent"), QVariant::fromValue(window->contentItem()) },
            { QStringLiteral("text"), text }, { QStringLiteral("duration"), durationMs } },
        engine->rootContext());
    if (!notice) {
        logging::Logger::get(QStringLiteral("NoticeBoard"))
            .warning(QStringLiteral("Cannot show a notice: ") + component.errorString());
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(notice, QQmlEngine::JavaScriptOwnership);
    notice->setParent(window->contentItem());
    QMetaObject::invokeMethod(notice, "open");
    return notice;
}

} // namespace kestrane::help
