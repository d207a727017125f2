#pragma once
// Transfer machines and files; holds no state.

#include "app/placeholder.h"

namespace kestrane::transfer
{

class TransfersRepository : public app::Placeholder
{
public:
    TransfersRepository()
        : app::Placeholder(QStringLiteral("TransfersRepository"))
    {
    }
};

} // namespace kestrane::transfer
