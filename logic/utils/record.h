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

#include <QString>
#include <QVariantMap>

#define KESTRANE_RECORD(Record)                                                                    \
    static Record fromJson(const QVariantMap &map);                                                \
    QVariantMap toJson() const;                                                                    \
    QString toString() const;
