/*
 * Plays the part of the page against DialogBridge: a question is asked, answered by calling the
 * bridge directly, and its outcome read after the event loop has run. The helper coroutine collect
 * stores the outcome in an Answer, so that the test body can look at it both before and after the
 * answer arrives.
 */
#include "utils/qml/dialog_bridge.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace kestrane::utils
{
namespace
{

// Makes the protected ask callable from the tests.
class Bridge : public DialogBridge
{
public:
    using DialogBridge::ask;
    using DialogBridge::DialogBridge;
};

// What a question was answered, once it was.
struct Answer {
    // Tells a question still open from one answered with no path; path is empty in both cases.
    bool given = false;
    std::optional<QString> path;
};

// The answer reaches the question through the event loop.
void deliver()
{
    QCoreApplication::processEvents();
}

// Writes through the reference after the wait, so the Answer must still exist when the question
// ends.
QCoro::Task<void> collect(QCoro::Task<std::optional<QString>> question, Answer &answer)
{
    answer.path = co_await std::move(question);
    answer.given = true;
}

struct Reply {
    const char *name;
    std::function<void(Bridge &)> answer;
    std::optional<QString> expected;
};

class DialogBridgeReplies : public ::testing::TestWithParam<Reply>
{
};

TEST_P(DialogBridgeReplies, EndTheQuestion)
{
    Bridge bridge;
    QSignalSpy opened(&bridge, &DialogBridge::openRequested);
    Answer answer;
    // The coroutines run at once up to the wait for the answer, which is why the request to open
    // can be checked without running the event loop.
    auto waiting = collect(bridge.ask(), answer);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(answer.given);
    GetParam().answer(bridge);
    deliver();
    ASSERT_TRUE(answer.given);
    EXPECT_EQ(answer.path, GetParam().expected);
}

// EmptyUrl goes through accept and still ends without a path, the same outcome as Rejected.
INSTANTIATE_TEST_SUITE_P(Cases, DialogBridgeReplies,
    ::testing::Values(
        Reply { "LocalFile",
            [](Bridge &b) { b.accept(QUrl::fromLocalFile(QStringLiteral("/tmp/list.csv"))); },
            QStringLiteral("/tmp/list.csv") },
        Reply { "OtherUrl", [](Bridge &b) { b.accept(QUrl(QStringLiteral("content://files/7"))); },
            QStringLiteral("content://files/7") },
        Reply { "EmptyUrl", [](Bridge &b) { b.accept(QUrl()); }, std::nullopt },
        Reply { "Rejected", [](Bridge &b) { b.reject(); }, std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DialogBridge, ANewQuestionCancelsTheOpenOne)
{
    Bridge bridge;
    Answer first;
    Answer second;
    auto waitingFirst = collect(bridge.ask(), first);
    // The second ask rejects the first before it starts to wait itself, so the cancellation ends
    // only the first.
    auto waitingSecond = collect(bridge.ask(), second);
    deliver();
    ASSERT_TRUE(first.given);
    EXPECT_EQ(first.path, std::nullopt);
    EXPECT_FALSE(second.given);
    bridge.accept(QUrl::fromLocalFile(QStringLiteral("/tmp/b")));
    deliver();
    ASSERT_TRUE(second.given);
    EXPECT_EQ(second.path, QStringLiteral("/tmp/b"));
}

} // namespace
} // namespace kestrane::utils
