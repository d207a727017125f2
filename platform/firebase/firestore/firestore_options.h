#pragma once
// Where the client connects, as which project, and how it authenticates and retries.

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace kestrane::firebase
{

// Hands out the ID token of the signed-in user for each call; the empty text means no user
// (the call goes out unauthenticated). It is asked before every one-shot call, whenever a
// listener is added and whenever the listeners' stream (re)connects; when the token differs
// from the one the stream was opened with, the stream is opened again with the new one.
using TokenProvider = std::function<QCoro::Task<QString>()>;

// A provider of a token that never changes; "owner" is the emulator's administrator.
TokenProvider fixedToken(QString token);
// Adapts a provider that answers at once.
TokenProvider immediateToken(std::function<QString()> provider);

// Back-off between reconnections of a live listener whose stream broke: the first wait is
// initialDelay, each next one factor times longer up to maxDelay, each spread by +-jitter.
struct ListenRetryPolicy {
    std::chrono::milliseconds initialDelay { 1000 };
    double factor = 1.5;
    std::chrono::milliseconds maxDelay { 60000 };
    double jitter = 0.2;
};

// Runs a task after a delay on the client's event loop. Tests pass their own to run the
// listeners' back-off on a clock they control; empty means a QTimer.
using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;

struct FirestoreOptions {
    QString projectId;
    QString databaseId = QStringLiteral("(default)");
    QString host = QStringLiteral("firestore.googleapis.com"); // TLS, port 443
    // host:port of an emulator; when set the client connects there without TLS instead.
    QString emulatorHost;
    std::chrono::milliseconds callTimeout { 60000 }; // for each one-shot call
    ListenRetryPolicy listenRetry;
    Scheduler scheduler;

    // The settings "firebase.projectId" (default "demo-kestrane"), "firestore.databaseId"
    // (default "(default)"), "firestore.host" (default "firestore.googleapis.com"), and the
    // environment variable FIRESTORE_EMULATOR_HOST.
    static FirestoreOptions fromSettings();
};

} // namespace kestrane::firebase
