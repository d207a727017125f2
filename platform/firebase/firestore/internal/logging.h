#pragma once
// The logging category of the document store client.

#include <QLoggingCategory>

namespace kestrane::firebase::detail
{
Q_DECLARE_LOGGING_CATEGORY(lcFirestore)
}
