#pragma once
// The base of the tests against the Firestore emulator: a project of its own per test case.

#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/emulator_project_test.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrane::firebase
{

// A text from a literal, short enough for the many paths and field names of these tests.
inline QString k(const char *s)
{
    return QString::fromUtf8(s);
}

class EmulatorTest : public test_support::EmulatorProjectTest
{
protected:
    void SetUp() override
    {
        EmulatorProjectTest::SetUp();
        if (HasFatalFailure())
            return;
        // The tests are about the client, not about the deployment's rules: open the project.
        test_support::wait(test_support::setProjectRules(projectId, test_support::openRules()));
        db.emplace(test_support::emulatorOptions(projectId));
    }

    // The code of what the task throws (Ok when it throws nothing).
    FirestoreException::Code errorOf(QCoro::Task<void> task)
    {
        try {
            wait(std::move(task));
        } catch (const FirestoreException &e) {
            lastError = e.message();
            return e.code();
        }
        return FirestoreException::Code::Ok;
    }

    QVariantMap read(const QString &path)
    {
        const DocumentSnapshot s = wait(db->document(path).get());
        return s.exists() ? s.data() : QVariantMap();
    }

    std::optional<Firestore> db;
    QString lastError;
};

// The same map under the store's equality (1 == 1.0 and so on), with a readable failure.
inline ::testing::AssertionResult sameMap(const QVariantMap &actual, const QVariantMap &expected)
{
    if (valuesEqual(actual, expected) && actual.keys() == expected.keys())
        return ::testing::AssertionSuccess();
    QString a, e;
    QDebug(&a) << actual;
    QDebug(&e) << expected;
    return ::testing::AssertionFailure()
        << "actual   " << a.toStdString() << "\nexpected " << e.toStdString();
}

} // namespace kestrane::firebase
