// The texts follow a change of the system's language while the program runs: a locale change
// of the application resolves the system's preferred locales again, and texts bound in QML show
// the new language.

#include "generated/l10n/app_localization_delegate.h"
#include "generated/l10n/l10n.h"
#include "generated/l10n/system_locale_follower.h"

#include "intl/message_lookup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrane;
using kestrane::l10n::AppLocalizationDelegate;
using kestrane::l10n::S;

namespace
{

// The follower compares against the default locale, so each test starts with a real load: en_US
// resolves to "en".
class SystemLocaleFollowerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        intl::resetForTesting();
        S::resetCurrentForTesting();
        QCoro::waitFor(S::load(AppLocalizationDelegate::resolve(system)));
    }
    void TearDown() override
    {
        intl::resetForTesting();
        S::resetCurrentForTesting();
    }

    // Stands in for the system's list. The followers capture the fixture and read this at each
    // change, so assigning to it and then sending the event plays a change of language.
    QList<intl::LocaleId> system { intl::LocaleId::fromName(QStringLiteral("en_US")) };
};

TEST_F(SystemLocaleFollowerTest, AChangeOfTheSystemsLanguageRetranslatesTheTextsShown)
{
    l10n::SystemLocaleFollower follower([this] { return system; });
    QQmlEngine engine;
    // Lets the engine find the Kestrane module, which provides S to the QML text below.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Kestrane\nQtObject {\n"
                      "    property string uncircled: S.permission_uncircled\n"
                      "    property string close: S.button_close\n}",
        QUrl(QStringLiteral("qrc:/test/Texts.qml")));
    const std::unique_ptr<QObject> texts(component.create());
    ASSERT_TRUE(texts) << component.errorString().toStdString();
    EXPECT_EQ(texts->property("uncircled").toString(), QStringLiteral("Uncircled"));

    struct Case {
        const char *system;
        const char *locale;
        const char *uncircled;
        const char *close;
    };
    // Neighbouring rows must differ in the uncircled text, because the wait below ends as soon as
    // that text matches. With de_CH right after de_DE it would end before the event was delivered,
    // hence fr_CH between them.
    const Case cases[] = {
        { "de_DE", "de", "Nicht gekreist", "Schliessen" },
        { "fr_CH", "fr", "Non cerclés", "Fermer" },
        { "de_CH", "de_CH", "Nicht gekreist", "Schliessen" },
        { "pt_BR", "en", "Uncircled", "Close" }, // not offered: English
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.system);
        system = { intl::LocaleId::fromName(QString::fromLatin1(c.system)) };
        // A posted event belongs to the event queue, so it is made with new; it is delivered while
        // qWaitFor runs the event loop.
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::LocaleChange));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return texts->property("uncircled").toString() == QString::fromUtf8(c.uncircled);
            },
            5000))
            << texts->property("uncircled").toString().toStdString();
        EXPECT_EQ(texts->property("close").toString(), QString::fromUtf8(c.close));
        EXPECT_EQ(intl::currentLocale(), QLatin1String(c.locale));
        EXPECT_EQ(S::current()->permission_uncircled(), QString::fromUtf8(c.uncircled));
    }
}

TEST_F(SystemLocaleFollowerTest, TheSameLanguageAgainLoadsNothing)
{
    l10n::SystemLocaleFollower follower([this] { return system; });
    // Every load makes a new S, so an unchanged pointer proves that none took place.
    const std::shared_ptr<S> loaded = S::current();
    // en_GB resolves to "en", the locale already loaded, and follow() returns early.
    system = { intl::LocaleId::fromName(QStringLiteral("en_GB")) };
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers before it returns, so the event can live on the stack and no waiting is
    // needed.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    EXPECT_EQ(S::current(), loaded);
}

TEST_F(SystemLocaleFollowerTest, OnlyTheApplicationsLocaleChangeCounts)
{
    l10n::SystemLocaleFollower follower([this] { return system; });
    system = { intl::LocaleId::fromName(QStringLiteral("de_DE")) };
    // A filter on the application sees the events of other objects too. This one gets the same
    // event type, and the locale must stay "en" although the preferred list already says de_DE.
    QObject other;
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&other, &change);
    EXPECT_EQ(intl::currentLocale(), QStringLiteral("en"));
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    EXPECT_EQ(intl::currentLocale(), QStringLiteral("de"));
}

} // namespace
