// kestrane-cloud: the local stand-in for the cloud services that the Firestore emulator does not
// cover (identity, server functions, object storage, the second object store, the push relay).
//
//   kestrane-cloud serve --data DIR [--port N] [--port-file FILE] [--project ID] ...
//   kestrane-cloud seed  --data DIR --url http://127.0.0.1:N [--project ID] ...
//
// It listens on a loopback address only.
#include "cloud_app.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrane-cloud"));
    return kestrane::cloud::run(app);
}
