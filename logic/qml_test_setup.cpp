// Entry point of the Qt Quick Test runner app_qmltests.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QtQuickTest/quicktest.h>

// Defined in app_logic with the module "Kestrane"; naming it links the module into the runner, so
// that its types and resources are there when the tests import it.
void qml_register_types_Kestrane();

class QmlTestSetup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        // Tests reach no host but this machine: avatar pictures come from a loopback port where
        // nothing listens.
        if (!qEnvironmentVariableIsSet("KESTRANE_AVATAR_SERVICE_URL"))
            qputenv("KESTRANE_AVATAR_SERVICE_URL", QByteArrayLiteral("http://127.0.0.1:9/avatar/"));
        // Players use the program's media backend (chosen when the first player is made).
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("ffmpeg"));
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        void (*volatile registerKestrane)() = &qml_register_types_Kestrane;
        Q_UNUSED(registerKestrane);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(kestrane, QmlTestSetup)

#include "qml_test_setup.moc"
