#pragma once
// Where the client connects, as which project, and how it authenticates and retries.

#include "firebase/core/token_provider.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace kestrane::firebase
{

// The store's TokenProvider is asked before every one-shot call, whenever a listener is added
// and whenever the listeners' stream (re)connects; when the token differs from the one the
// stream was opened with, the stream is opened again with the new one.

// A provider of a token that never changes; "owner" is the emulator's administrator.
TokenProvider fixedToken(QString token);
// Adapts a provider that answers at once.
TokenProvider immediateToken(std::function<QString()> provider);

// Back-off between reconnections of the listeners' stream, as the official clients do it. A
// stream that broke after it had answered is opened again after firstDelay. A stream that breaks
// before its first answer (the server cannot be reached, or refuses the stream at once) is a
// failure to open: the next wait is initialDelay after the first of those in a row, then factor
// times the one before, up to maxDelay. Each wait is spread by +-jitter; an answer on a reopened
// stream starts over from firstDelay.
struct ListenRetryPolicy {
    std::chrono::milliseconds firstDelay { 25 };
    std::chrono::milliseconds initialDelay { 1000 };
    double factor = 1.5;
    std::chrono::milliseconds maxDelay { 60000 };
    double jitter = 0.2;
};

// Back-off between the attempts of a one-shot call whose connection failed (the server closed
// it, or none could be made): the first wait is initialDelay, each next one factor times longer
// up to maxDelay, each spread by +-jitter, for as long as the call's callTimeout, counted from
// its first attempt, leaves time for another attempt. A commit is made again only when making it
// twice leaves the same documents, or when the failure proves that the server never had it.
struct CallRetryPolicy {
    std::chrono::milliseconds initialDelay { 250 };
    double factor = 1.5;
    std::chrono::milliseconds maxDelay { 5000 };
    double jitter = 0.2;
};

// How long the listeners' stream may keep a listener waiting before it is taken for stuck: it is
// then cancelled and opened again, every target resuming from its last consistent state (as
// after any broken stream). A stream can stop delivering without ending: a server that writes a
// message out of step leaves the reader waiting for the rest of a message that never comes.
struct ListenGuard {
    // A target that was sent must hear its answer (its addition, its documents, then that it is
    // current) with no gap longer than this. A server acknowledges a target at once and sends its
    // documents in a steady flow; the Firestore emulator under load now and then leaves a target
    // unanswered for good, and its listener is behind for as long as this.
    std::chrono::milliseconds answerTimeout { 10000 };
    // A stream on which some target waits (not current yet, or changes not yet consistent) and
    // nothing at all arrives for this long is stuck.
    std::chrono::milliseconds silenceTimeout { 60000 };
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
    std::chrono::milliseconds callTimeout { 60000 }; // for each one-shot call, retries included
    CallRetryPolicy callRetry;
    ListenRetryPolicy listenRetry;
    ListenGuard listenGuard;
    // Runs the client's timers: the listeners' back-off, the guard above, closing an idle stream,
    // the waits between the attempts of a one-shot call (whose time left is read from
    // async::defaultClock()).
    Scheduler scheduler;

    // The settings "firebase.projectId" (default "demo-kestrane"), "firestore.databaseId"
    // (default "(default)"), "firestore.host" (default "firestore.googleapis.com"), and the
    // environment variable FIRESTORE_EMULATOR_HOST.
    static FirestoreOptions fromSettings();
};

} // namespace kestrane::firebase
