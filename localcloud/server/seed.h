#pragma once
// The demo data: the demo account (its e-mail, password and user id are the settings
// "demo.email", "demo.password" and "demo.userId"), a company with its administrator
// ("demo.adminEmail", default admin@kestrane.app) and a member who holds "transfers"
// ("demo.memberEmail", default member@kestrane.app), both members of all the projects below
// (their passwords: "demo.adminPassword" and "demo.memberPassword", else new random ones at every
// seeding, written to the accounts file), and a demo project with two
// shooting days, scenes and clips whose proxy videos (3 s of a moving test pattern under the
// clip's running time code, H.264) and thumbnails ffmpeg makes at seed time, reached through each
// clip's "h264" download address (the clip A001C001 also with a flat log proxy under "log" and a
// colour grade whose .cube LUT is in the object store), a bin with its clips and comments;
// beside it a project of one
// shooting day without scenes and one of three days without scenes, so that every layout of the
// browser has its data. The seed talks to a running kestrane-cloud (accounts and
// objects, as its administrator) and to the Firestore emulator (documents). A project that is
// already there is left as it is, so seeding twice changes nothing.

#include "firebase/firestore/firestore.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace kestrane::cloud
{

struct SeedOptions {
    QUrl cloudUrl; // http://127.0.0.1:<port> of kestrane-cloud
    QString firestoreHost; // host:port of the emulator
    QString projectId; // the cloud project
    QString bucket; // the storage bucket (default "<projectId>.appspot.com")
    QString ffmpeg = QStringLiteral("ffmpeg");
    QString workFolder; // where the media are made (a temporary folder when empty)
    // Clips of the large project "kestrane-demo-big" (40 days, 500 scenes) for the speed
    // checks; 0: none. Made once, like the demo project.
    int bigProjectClips = 0;
    // Where the seeded accounts go, one line each: "<role> <e-mail> <password>" (mode 0600);
    // none when empty.
    QString accountsFile;
};

// Throws std::runtime_error with the reason when a step fails.
QCoro::Task<> seedDemoData(SeedOptions options);

// The large project "projects/<projectId>" of `count` clips (the seed's "kestrane-demo-big"):
// each clip's document, copied from the demo project's clips with a video, and its list item,
// with the member `uid`. The project's document is a placeholder (isBeingSeeded) while the clips
// are written and gets its own fields and its member last; a project that has them is left as
// it is. Needs the demo project.
QCoro::Task<> seedBigProject(
    firebase::Firestore &db, QString projectId, QString uid, QString bucket, int count);

} // namespace kestrane::cloud
