#pragma once
// The signed-in user's company; the empty company until the session reads it.

#include "change_notifiers/value_notifier.h"
#include "features/company/company.h"

namespace kestrane::change_notifiers
{

class CurrentCompany : public ValueNotifier<company::Company>
{
    Q_OBJECT
public:
    explicit CurrentCompany(company::Company initial = {})
        : ValueNotifier(std::move(initial))
    {
    }
};

} // namespace kestrane::change_notifiers
