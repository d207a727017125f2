#pragma once
// Server functions for tests: every call is recorded; the answer comes at once or when the test
// opens the gate, and is the given map or a failure.

#include "features/navigation/testing/gate.h"
#include "repositories/cloud_function_repository.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>

namespace kestrane::test_support
{

class FakeFunctions : public repositories::CloudFunctionRepository
{
public:
    QCoro::Task<QVariantMap> call(QString name, QVariantMap arguments) override
    {
        names.append(name);
        calls.append(arguments);
        if (gate)
            co_await gate->pass();
        if (failure)
            throw std::runtime_error("internal");
        // A copy: QCoro moves from what co_return names.
        QVariantMap copy = answer;
        co_return copy;
    }

    QStringList names;
    QList<QVariantMap> calls;
    QVariantMap answer { { QStringLiteral("userId"), QStringLiteral("new-user") } };
    bool failure = false;
    test_support::Gate *gate = nullptr;
};

} // namespace kestrane::test_support
