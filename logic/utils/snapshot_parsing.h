#pragma once
// The list reader of the repositories: turns the documents of one query result into records and
// leaves out, with one warning on the logger "SnapshotParsing", every document whose reader
// fails, so that one bad document never breaks a list.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <type_traits>
#include <utility>

namespace kestrane::utils
{

// One document of a query result: its id and its field map.
struct DocumentFields {
    QString id;
    QVariantMap fields;
};

class SnapshotParsing
{
public:
    // The documents in the result's order; each field map gets its document id under "id"
    // (replacing a stored "id") before the reader sees it.
    template <typename Reader>
    static auto parseSnapshots(const QList<DocumentFields> &documents, Reader &&reader)
    {
        QList<QVariantMap> maps;
        maps.reserve(documents.size());
        for (const DocumentFields &document : documents)
            maps.append(withId(document.fields, document.id));
        return parseQueryResults(maps, std::forward<Reader>(reader));
    }

    // Whether the reader reads the document id under "id": a reader that does not (a record that
    // knows itself by another key) is handed the document's own map, without a copy of it.
    enum class IdKey { Read, NotRead };

    // A query result of the document store client (firebase::QuerySnapshot): its documents, in
    // order, each with id() and data(). A document whose data cannot be read (data() throws) is
    // logged and left out like one that its reader rejects.
    template <typename Snapshot, typename Reader>
    requires requires(const Snapshot &s)
    {
        s.documents.begin()->id();
        s.documents.begin()->data();
    }
    static auto parseSnapshots(
        const Snapshot &snapshot, Reader &&reader, IdKey idKey = IdKey::Read)
    {
        using Record = std::decay_t<std::invoke_result_t<Reader &, const QVariantMap &>>;
        QList<Record> records;
        records.reserve(snapshot.documents.size());
        for (const auto &document : snapshot.documents) {
            QVariantMap fields; // shared with the document, not copied
            try {
                fields = document.data();
            } catch (const std::exception &error) {
                logParseFailure(QVariantMap { { QStringLiteral("id"), document.id() } }, error);
                continue;
            }
            if (idKey == IdKey::NotRead) {
                try {
                    records.append(reader(fields));
                } catch (const std::exception &error) {
                    logParseFailure(withId(fields, document.id()), error);
                }
                continue;
            }
            const QVariantMap map = withId(std::move(fields), document.id());
            try {
                records.append(reader(map));
            } catch (const std::exception &error) {
                logParseFailure(map, error);
            }
        }
        return records;
    }

    // Runs the reader on each map in order; a map whose reader throws is logged and left out.
    template <typename Reader>
    static auto parseQueryResults(const QList<QVariantMap> &maps, Reader &&reader)
    {
        using Record = std::decay_t<std::invoke_result_t<Reader &, const QVariantMap &>>;
        QList<Record> records;
        records.reserve(maps.size());
        for (const QVariantMap &map : maps) {
            try {
                records.append(reader(map));
            } catch (const std::exception &error) {
                logParseFailure(map, error);
            }
        }
        return records;
    }

    static QVariantMap withId(QVariantMap fields, const QString &id);

    // "Failed to parse " + the map's text form + ":\n" + the error's text.
    static void logParseFailure(const QVariantMap &map, const std::exception &error);
};

} // namespace kestrane::utils
