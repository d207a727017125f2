// The API tokens' editor on an in-memory repository: the live list of the project shown, two new
// tokens that differ and are 64 lower-case hexadecimal digits with both rights, a token written
// elsewhere without the read right, the deletion, the copy, and the change of the current
// project, after which the list and the actions belong to the new project.

#include "change_notifiers/current_project.h"
#include "features/settings/api_settings_model.h"
#include "features/settings/testing/fake_settings_services.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kestrane::settings
{
namespace
{

using namespace kestrane::test_support;

class ApiSettingsModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        current.setCurrentUserId(QStringLiteral("me"));
        select(QStringLiteral("p1"));
        model = std::make_unique<ApiSettingsModel>(ApiSettingsModel::Sources { &current, &tokens });
    }
    void select(const QString &id)
    {
        current.setCurrentProjectId(id);
        projects::Project p = projects::Project::empty();
        p.id = id;
        projectsRepository.projectFeed(id).add(p);
        QCoreApplication::processEvents();
    }
    QString token(int row) const { return model->value(row, "token").toString(); }

    SettableProjectsRepository projectsRepository;
    change_notifiers::CurrentProject current { projectsRepository };
    InMemoryApiTokens tokens;
    std::unique_ptr<ApiSettingsModel> model;
};

TEST_F(ApiSettingsModelTest, NewTokensDifferAndCarry64HexDigitsAndBothRights)
{
    EXPECT_EQ(model->rowCount(), 0);
    model->create();
    model->create();
    QCoreApplication::processEvents();
    ASSERT_EQ(model->rowCount(), 2);
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(hex.match(token(row)).hasMatch()) << token(row).toStdString();
        EXPECT_TRUE(model->value(row, "readPermission").toBool());
        EXPECT_TRUE(model->value(row, "writePermission").toBool());
    }
    EXPECT_NE(token(0), token(1));

    model->copy(1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), token(1));

    const QString first = model->value(0, "tokenId").toString();
    model->remove(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(tokens.calls.last(), QStringLiteral("delete p1 ") + first);
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(ApiSettingsModelTest, ATokenWithoutReadRightIsListedAsItIs)
{
    tokens.setTokens(QStringLiteral("p1"),
        { { QStringLiteral("x"), QStringLiteral("abc"), false, true } });
    QCoreApplication::processEvents();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_FALSE(model->value(0, "readPermission").toBool());
}

TEST_F(ApiSettingsModelTest, AfterAProjectChangeTheListAndTheActionsBelongToTheNewProject)
{
    tokens.setTokens(QStringLiteral("p1"),
        { { QStringLiteral("a"), QStringLiteral("aaa"), true, true } });
    tokens.setTokens(QStringLiteral("p2"),
        { { QStringLiteral("b"), QStringLiteral("bbb"), true, true } });
    QCoreApplication::processEvents();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(token(0), QStringLiteral("aaa"));

    select(QStringLiteral("p2"));
    EXPECT_EQ(model->projectId(), QStringLiteral("p2"));
    EXPECT_EQ(model->rowCount(), 0); // the former project's tokens go at once
    tokens.feed(QStringLiteral("p2")).add({ { QStringLiteral("b"), QStringLiteral("bbb"), true, true } });
    QCoreApplication::processEvents();
    ASSERT_EQ(model->rowCount(), 1);
    model->remove(0);
    model->create();
    QCoreApplication::processEvents();
    EXPECT_EQ(tokens.calls.size(), 2);
    EXPECT_EQ(tokens.calls[0], QStringLiteral("delete p2 b"));
    EXPECT_TRUE(tokens.calls[1].startsWith(QStringLiteral("add p2 ")));

    // The former project's list no longer reaches the page.
    tokens.setTokens(QStringLiteral("p1"), {});
    QCoreApplication::processEvents();
    EXPECT_EQ(model->projectId(), QStringLiteral("p2"));
}

} // namespace
} // namespace kestrane::settings
