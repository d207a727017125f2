// The application's root item shows the session's notices above every page: a notice asked for
// from code without a screen appears at the bottom of the window, in front of the pages, and goes
// after its duration. With KESTRANE_SCREENSHOT_DIR set, the window is written there as PNG.
#include "features/authentication/scaffold_messenger.h"

#include "async/clock.h"

#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

using namespace kestrane;

namespace
{

QQuickItem *findItem(QQuickItem *root, const char *objectName)
{
    // The search runs through QObject children at every depth, so an item deep inside the page is
    // found by its name alone; a null root gives null.
    return root ? root->findChild<QQuickItem *>(QString::fromLatin1(objectName)) : nullptr;
}

// Whether `item` is drawn in front of `other`: the first of their ancestors that differ are
// siblings, and item's comes later in the stacking order.
bool inFront(QQuickItem *item, QQuickItem *other)
{
    // Each chain runs from the topmost ancestor down to the item itself, so equal positions in the
    // two chains can be compared.
    QList<QQuickItem *> itemChain;
    for (QQuickItem *i = item; i; i = i->parentItem())
        itemChain.prepend(i);
    QList<QQuickItem *> otherChain;
    for (QQuickItem *i = other; i; i = i->parentItem())
        otherChain.prepend(i);
    int depth = 0;
    while (depth < itemChain.size() && depth < otherChain.size()
        && itemChain[depth] == otherChain[depth])
        ++depth;
    // Depth 0 means that the items share no ancestor, or that one is null. Reaching the end of a
    // chain means that one item contains the other or that both are the same. Neither case has two
    // siblings to compare.
    if (depth == 0 || depth == itemChain.size() || depth == otherChain.size())
        return false;
    QQuickItem *a = itemChain[depth];
    QQuickItem *b = otherChain[depth];
    // With chains root, pages and root, notice, the depth is 1 and these two are compared. A
    // higher z wins whatever the order of the children.
    if (a->z() != b->z())
        return a->z() > b->z();
    // At equal z Qt Quick paints later children over earlier ones. The parent exists because depth
    // is at least 1 here.
    const QList<QQuickItem *> siblings = a->parentItem()->childItems();
    return siblings.indexOf(a) > siblings.indexOf(b);
}

} // namespace

TEST(RootNotices, TheApplicationRootShowsNoticesInFrontOfThePages)
{
    async::FakeClock clock;
    // The root messenger is made without a clock and looks up the default one for each notice, so
    // this must be in place before showSnackBar() is called.
    async::ScopedDefaultClock useClock(clock);
    // The graphics API and the style have to be chosen before the first window and the first
    // controls are made. Software rendering lets the test run without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QStringList warnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors)
            warnings.append(error.toString());
    });
    QQuickView view(&engine, nullptr);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1000, 700);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kestrane/app/App.qml")));
    // Going on without a loaded root would only give null items, so the test stops here and prints
    // the QML warnings gathered so far.
    ASSERT_EQ(view.status(), QQuickView::Ready) << warnings.join(QLatin1Char('\n')).toStdString();
    view.show();

    authentication::ScaffoldMessenger &messenger = authentication::rootScaffoldMessengerKey();
    EXPECT_TRUE(messenger.isMounted()) << "the root item mounts the messenger";
    QQuickItem *notice = findItem(view.rootObject(), "rootNotice");
    QQuickItem *pages = findItem(view.rootObject(), "routerView");
    ASSERT_TRUE(notice);
    ASSERT_TRUE(pages);
    EXPECT_FALSE(notice->isVisible());

    const QString text = QStringLiteral(
        "The expected app verification notification wasn't received within the time limit. "
        "Please contact our support team at support@kestrane.app if this issue persists.");
    messenger.showSnackBar(text, std::chrono::seconds(4));
    QCoreApplication::processEvents();
    EXPECT_TRUE(notice->isVisible());
    QQuickItem *label = findItem(view.rootObject(), "rootNoticeText");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), text);
    EXPECT_TRUE(inFront(notice, pages)) << "the notice is drawn over the pages";
    // Scene coordinates match the window's 1000 by 700: the box must start below 350, end by 700
    // and have its centre within one pixel of 500.
    const QRectF box = notice->mapRectToScene(notice->boundingRect());
    EXPECT_GT(box.top(), 700 / 2) << "at the bottom of the window";
    EXPECT_LE(box.bottom(), 700);
    EXPECT_NEAR(box.center().x(), 500, 1) << "centred";

    // The picture is taken before the clock moves, while the notice is still up. A failed grab
    // fails the test even when no directory is set.
    const QImage image = view.grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + QStringLiteral("/root_notice.png"));
    }

    // 3999 ms is the last moment before the four seconds are over; the next single millisecond
    // makes 4000 and fires the timer.
    clock.advance(std::chrono::milliseconds(3999));
    EXPECT_TRUE(notice->isVisible());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(notice->isVisible()) << "the notice goes after its duration";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}
