#pragma once
// A byte count with its text form: three significant digits and one of the units B, kB, MB, GB,
// TB, PB at powers of 1000 ("1.23 kB", "999 B", "1.00e+3 kB").

#include <QString>
#include <QtGlobal>

namespace kestrane::utils
{

class Size
{
public:
    explicit Size(qint64 bytes)
        : bytes_(bytes)
    {
    }

    qint64 bytes() const { return bytes_; }
    QString toString() const;

    bool operator==(const Size &) const = default;

private:
    qint64 bytes_;
};

} // namespace kestrane::utils
