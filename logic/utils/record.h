#pragma once
// The members every document record declares.
//
// A record is a plain struct (or a class whose copies share their fields) read from a document's
// field map and written back to one:
// - fromJson reads the map by the rules of utils/record_reader.h and throws one
//   utils::RecordReadError that names the record (or the embedded record) and the key;
// - toJson writes every field under its key, absent values as null and dates as ISO 8601 texts;
// - toString gives the text form, "Name(key: value, …)", that names the class and its fields.
// Its .cpp lists the fields once, in a table (utils/record_fields.h) that defines these.

#include <QHashFunctions>
#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <memory>
#include <utility>

#define KESTRANE_RECORD(Record)                                                                    \
    static Record fromJson(const QVariantMap &map);                                                \
    QVariantMap toJson() const;                                                                    \
    QString toString() const;

namespace kestrane::utils
{

// The base of a record whose copies share one set of fields, Fields: it equals only itself and
// its copies (two reads of one document give two different records) and hashes by that identity.
template <typename SharedFields> class SharedRecord
{
public:
    using Fields = SharedFields;

    explicit SharedRecord(Fields fields)
        : d_(std::make_shared<const Fields>(std::move(fields)))
    {
    }

    const Fields &fields() const { return *d_; }
    const void *identity() const { return d_.get(); }
    bool operator==(const SharedRecord &other) const { return d_ == other.d_; }

private:
    std::shared_ptr<const Fields> d_;
};

template <typename Fields> size_t qHash(const SharedRecord<Fields> &record, size_t seed = 0)
{
    return ::qHash(record.identity(), seed);
}

} // namespace kestrane::utils
