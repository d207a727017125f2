// kestrane-silverstack-project: writes a generated Silverstack project into a home folder, open
// (locked) as Silverstack leaves a project it has open, with a thumbnail per clip, for trying the
// data manager's sync on a machine without Silverstack.
//
//   kestrane-silverstack-project --home DIR [--clips N] [--name NAME]
//
// The database lies at DIR/Library/Application Support/Pomfort/Silverstack8/Project-<id>/
// Project.psdb; the program prints its path. The transfer manager finds it when $HOME is DIR.
#include "features/silverstack/testing/silverstack_generator.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QUuid>

#include <cstdio>
#include <exception>

namespace
{

using kestrane::test_support::SilverstackHome;

// A thumbnail in the clip's own colour with its name, in place of the generator's plain one.
void drawThumbnail(const QString &path, const QString &name, int index)
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 47) % 360, 140, 170));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(22);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, name);
    painter.end();
    if (!image.save(path, "JPG"))
        throw std::runtime_error("cannot write the thumbnail " + path.toStdString());
}

} // namespace

int main(int argc, char **argv)
{
    // It draws pictures only: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a generated Silverstack project into a home folder."));
    parser.addHelpOption();
    const QCommandLineOption homeOption(
        QStringLiteral("home"), QStringLiteral("The home folder."), QStringLiteral("dir"));
    const QCommandLineOption clipsOption(QStringLiteral("clips"), QStringLiteral("Clips."),
        QStringLiteral("n"), QStringLiteral("12"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("Project name."),
        QStringLiteral("name"), QStringLiteral("Generated Feature"));
    parser.addOptions({ homeOption, clipsOption, nameOption });
    parser.process(app);
    bool ok = false;
    const int clips = parser.value(clipsOption).toInt(&ok);
    if (!parser.isSet(homeOption) || !ok || clips < 1 || clips > 100000) {
        std::fprintf(
            stderr, "kestrane-silverstack-project: needs --home DIR and --clips 1..100000\n");
        return 2;
    }
    try {
        const SilverstackHome home(QFileInfo(parser.value(homeOption)).absoluteFilePath());
        home.makeRoot();
        kestrane::test_support::GeneratorOptions options;
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        options.publicUid = id;
        options.projectName = parser.value(nameOption);
        kestrane::test_support::SilverstackDb db
            = home.createProject(QStringLiteral("Silverstack8"), id, options);
        db.addClips(clips);
        const QVariantList names
            = db.column(QStringLiteral("SELECT ZNAME FROM ZRESOURCEOWNER ORDER BY Z_PK"));
        const QVariantList uids
            = db.column(QStringLiteral("SELECT ZUID FROM ZRESOURCEOWNER ORDER BY Z_PK"));
        for (qsizetype i = 0; i < uids.size(); ++i) {
            const QString path = SilverstackHome::addThumbnail(db.path(), uids[i].toString());
            drawThumbnail(path, QFileInfo(names.value(i).toString()).completeBaseName(), int(i));
        }
        SilverstackHome::lock(db.path());
        std::printf("%s\n", qPrintable(db.path()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kestrane-silverstack-project: %s\n", e.what());
        return 1;
    }
    return 0;
}
