// Entry point of the Qt Quick Test runner app_qmltests. Only that runner compiles the code below
// (it links Qt Quick Test, which defines QT_QMLTEST_LIB); the glob that builds App sees an empty
// file.
#ifdef QT_QMLTEST_LIB

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QtQuickTest/quicktest.h>

// Defined in App with the module "Kestrane"; naming it links App into the runner, so that the
// module's types and resources are there when the tests import it.
void qml_register_types_Kestrane();

class QmlTestSetup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        void (*volatile registerKestrane)() = &qml_register_types_Kestrane;
        Q_UNUSED(registerKestrane);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(kestrane, QmlTestSetup)

#include "qml_test_setup.moc"

#endif
