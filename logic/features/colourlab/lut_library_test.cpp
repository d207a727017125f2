/*
 * Tests that the library fetches an address once, shares the result, remembers failures and drops
 * answers nobody can take. The fixture gives it a fake file source and collects warnings from the
 * root logger. Tests that need a fetch to be pending set `held` before loading and open the gate
 * later; the answers are checked right after, without an event loop.
 */
#include "features/colourlab/lut_library.h"

#include "features/colourlab/testing/fake_lut_files.h"
#include "logging/logger.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace kestrane::colourlab
{
namespace
{

using test_support::FakeLutFiles;
using test_support::flatCube;

const QString kShow = QStringLiteral("gs://bucket/p1/LUTs/show.cube");
// Not among the fixture's files, so its fetch fails; the query is there to show that it stays out
// of the log.
const QString kMissing = QStringLiteral("https://storage.example/p1/LUTs/gone.cube?token=secret");
const QString kPicture = QStringLiteral("gs://bucket/p1/LUTs/still.cube");

// The warnings logged while it lives.
class Warnings : public logging::Appender
{
public:
    void append(const logging::LogRecord &record) override
    {
        if (record.level >= logging::Level::Warning)
            texts.append(record.message);
    }
    QStringList texts;
};

class LutLibraryTest : public ::testing::Test
{
protected:
    LutLibraryTest()
    {
        files.files.insert(kShow, flatCube(0.25));
        files.files.insert(kPicture, QByteArray("\xff\xd8\xff\xe0 JFIF", 9));
        logging::Logger::root().addAppender(warnings);
    }
    // Without the removal the root logger would keep this appender for the tests that follow.
    ~LutLibraryTest() override { logging::Logger::root().removeAppender(warnings); }

    FakeLutFiles files;
    std::shared_ptr<Warnings> warnings = std::make_shared<Warnings>();
    // Declared after `files`, which its initialiser uses.
    LutLibrary library { files.fetch() };
    QObject context;
};

TEST_F(LutLibraryTest, FetchesEachAddressOnceForEveryoneWhoAsks)
{
    // Holds the file back so that the second load() comes while the first fetch is still pending.
    files.held = true;
    std::vector<LutLibrary::Result> answers;
    const auto note = [&answers](const LutLibrary::Result &r) { answers.push_back(r); };
    library.load(kShow, &context, note);
    library.load(kShow, &context, note);
    EXPECT_TRUE(answers.empty()) << "answered before the file came";
    files.gate.open();
    ASSERT_EQ(answers.size(), 2U);
    ASSERT_TRUE(answers[0].lut);
    EXPECT_EQ(answers[0].lut, answers[1].lut) << "one packed LUT for both";
    EXPECT_EQ(answers[0].lut->size(), 2);
    // `answers` still holds the handle, so its picture must be published.
    EXPECT_FALSE(publishedLutImage(answers[0].lut->imageId()).isNull());

    // Asked again later: answered at once from what was loaded.
    library.load(kShow, &context, note);
    ASSERT_EQ(answers.size(), 3U);
    EXPECT_EQ(answers[2].lut, answers[0].lut);
    EXPECT_EQ(library.fetches(), 1);
    EXPECT_EQ(files.fetched, QStringList { kShow });
    EXPECT_TRUE(warnings->texts.isEmpty()) << warnings->texts.join(u'\n').toStdString();
}

TEST_F(LutLibraryTest, AFailureIsLoggedOnceAndAnsweredToEveryone)
{
    struct Case {
        const char *what;
        QString address;
        const char *reason;
    };
    const Case cases[] = {
        { "not fetched", kMissing, "could not be fetched (HTTP 404)" },
        { "not a .cube file", kPicture, "is not a 3D LUT of the .cube format (line 1: " },
    };
    // Nothing is held here: the first load() of an address fetches and fails, and the next two get
    // the stored failure. Three answers, one warning and one fetch prove that.
    for (const Case &c : cases) {
        warnings->texts.clear();
        int answered = 0;
        for (int i = 0; i < 3; ++i) {
            library.load(c.address, &context, [&](const LutLibrary::Result &r) {
                ++answered;
                EXPECT_FALSE(r.lut) << c.what;
                EXPECT_TRUE(r.error.contains(QLatin1String(c.reason))) << r.error.toStdString();
            });
        }
        EXPECT_EQ(answered, 3) << c.what;
        ASSERT_EQ(warnings->texts.size(), 1) << c.what;
        EXPECT_TRUE(warnings->texts[0].contains(QLatin1String(c.reason))) << c.what;
        EXPECT_FALSE(warnings->texts[0].contains(QLatin1String("secret")))
            << "the address's token stays out of the log";
        EXPECT_EQ(files.fetched.count(c.address), 1) << c.what;
    }
}

TEST_F(LutLibraryTest, NoAnswerReachesAWaiterThatWentOrOutlivesTheLibrary)
{
    files.held = true;
    int answered = 0;
    {
        // Destroyed at the end of this block with its request still queued, so the library's
        // QPointer to it is null when the file comes.
        QObject gone;
        library.load(kShow, &gone, [&](const LutLibrary::Result &) { ++answered; });
    }
    files.gate.open();
    EXPECT_EQ(answered, 0);

    auto shortLived = std::make_unique<LutLibrary>(files.fetch());
    shortLived->load(QStringLiteral("gs://bucket/other.cube"), &context,
        [&](const LutLibrary::Result &) { ++answered; });
    // The library goes before the gate opens again; the pending run then finds its weak pointer
    // expired and ends without calling back.
    shortLived.reset();
    files.gate.open();
    EXPECT_EQ(answered, 0);
}

} // namespace
} // namespace kestrane::colourlab
