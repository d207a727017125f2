#pragma once
// A point in time with microsecond resolution that remembers whether it was given in UTC or in
// the machine's local time.
//
// Two values are equal only when both the instant and the UTC-or-local flag agree. The text form
// written into documents is ISO 8601: "2024-03-05T14:07:09.123" for a local value,
// "2024-03-05T14:07:09.123456Z" for a UTC value with microseconds (the last three digits only
// when they are not zero).

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstddef>
#include <optional>
#include <stdexcept>

namespace kestrane::utils
{

// Raised by DateTime::parse for a text that is not an ISO 8601 date-time.
class DateTimeFormatError : public std::invalid_argument
{
public:
    explicit DateTimeFormatError(const QString &text);
    const QString &text() const { return text_; }

private:
    QString text_;
};

class DateTime
{
public:
    // 1970-01-01T00:00:00.000Z.
    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(qint64 microseconds, bool isUtc);
    static DateTime fromMillisecondsSinceEpoch(qint64 milliseconds, bool isUtc);
    // Wall-clock fields in UTC or in local time. Fields out of range roll over into the next
    // larger one (month 13 is January of the next year).
    static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
        int second = 0, int millisecond = 0, int microsecond = 0);
    static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
        int second = 0, int millisecond = 0, int microsecond = 0);
    static DateTime now(); // local
    static DateTime nowUtc(); // UTC
    // A QDateTime keeps milliseconds; a UTC or offset time gives a UTC value, any other a local
    // one.
    static DateTime fromQDateTime(const QDateTime &dateTime);

    // ISO 8601 date-time: "yyyy-MM-dd", optionally followed by "T" or a blank and the time
    // "HH", "HH:mm", "HH:mm:ss" or "HH:mm:ss.f…" (separators in date and time optional, "," for
    // "." accepted, digits beyond microseconds dropped), and a zone designator "Z" or an offset
    // "+HH:mm" / "-HHmm" / "+HH". With a designator the value is UTC, without one it is local.
    static std::optional<DateTime> tryParse(QStringView text);
    static DateTime parse(QStringView text); // throws DateTimeFormatError

    qint64 microsecondsSinceEpoch() const { return micros_; }
    qint64 millisecondsSinceEpoch() const; // rounded towards negative infinity
    bool isUtc() const { return utc_; }

    DateTime toUtc() const { return fromMicrosecondsSinceEpoch(micros_, true); }
    DateTime toLocal() const { return fromMicrosecondsSinceEpoch(micros_, false); }
    DateTime addMicroseconds(qint64 microseconds) const
    {
        return fromMicrosecondsSinceEpoch(micros_ + microseconds, utc_);
    }
    QDateTime toQDateTime() const; // milliseconds; UTC or local like this value

    // Wall-clock fields in this value's zone.
    int year() const { return fields().year; }
    int month() const { return fields().month; }
    int day() const { return fields().day; }
    int hour() const { return fields().hour; }
    int minute() const { return fields().minute; }
    int second() const { return fields().second; }
    int millisecond() const { return fields().millisecond; }
    int microsecond() const { return fields().microsecond; }
    // The offset of the local zone from UTC at this instant, in seconds (0 for a UTC value).
    int offsetFromUtcSeconds() const;

    // "2024-03-05T14:07:09.123" (local) / "2024-03-05T14:07:09.123456Z" (UTC). Years outside
    // 0..9999 are written with a sign and six digits.
    QString toIso8601String() const;
    // The text form in logs: like the ISO text with a blank in place of the "T".
    QString toString() const;

    bool operator==(const DateTime &other) const = default;
    // Orders by instant only.
    std::strong_ordering compareInstant(const DateTime &other) const
    {
        return micros_ <=> other.micros_;
    }
    bool isBefore(const DateTime &other) const { return micros_ < other.micros_; }
    bool isAfter(const DateTime &other) const { return micros_ > other.micros_; }

    struct Fields {
        int year = 1970;
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
        int microsecond = 0;
    };
    Fields fields() const;

private:
    DateTime(qint64 micros, bool utc)
        : micros_(micros)
        , utc_(utc)
    {
    }

    qint64 micros_ = 0;
    bool utc_ = true;
};

size_t qHash(const DateTime &value, size_t seed = 0) noexcept;

} // namespace kestrane::utils
