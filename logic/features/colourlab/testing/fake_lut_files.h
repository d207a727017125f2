#pragma once
// The LUT files a LutLibrary fetches in the tests: bytes by address, an address that fails, and
// a gate that holds every fetch until the test opens it.

#include "features/colourlab/lut_library.h"
#include "features/navigation/testing/gate.h"

#include <QHash>
#include <QStringList>

#include <stdexcept>

namespace kestrane::test_support
{

// A LUT_3D_SIZE 2 LUT that maps every colour to `grey`.
inline QByteArray flatCube(double grey = 0.5)
{
    QByteArray text = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        text += QByteArray::number(grey) + ' ' + QByteArray::number(grey) + ' '
            + QByteArray::number(grey) + '\n';
    return text;
}

struct FakeLutFiles {
    QHash<QString, QByteArray> files; // an address not here fails to fetch
    bool held = false; // fetches wait at `gate`
    Gate gate;
    QStringList fetched;

    colourlab::LutLibrary::Fetch fetch()
    {
        return [this](QString address) -> QCoro::Task<QByteArray> {
            fetched.append(address);
            if (held)
                co_await gate.pass();
            if (!files.contains(address))
                throw std::runtime_error("HTTP 404");
            co_return files.value(address);
        };
    }
};

} // namespace kestrane::test_support
