/*
 * Translates between Qt variants and Firestore's protocol messages in both directions, and orders
 * documents on the client. Write data runs through parseValue, which sorts each value into
 * document fields, mask paths or transforms gathered in a ParseContext; encodeSet and encodeUpdate
 * then assemble these into one Write. Query values and array elements take the same route in
 * Argument mode, where markers are refused. Reading goes through decodeFields and decodeValue,
 * which call each other for nested maps, and decodeDocument turns their DecodeError into an
 * unreadable snapshot. The only state kept between calls is a per-thread string cache and a
 * constant empty map.
 */
#include "firebase/firestore/internal/codec.h"

#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/value.h"

#include <QDateTime>

#include <algorithm>

#include <cmath>
#include <limits>
#include <unordered_map>

namespace kestrane::firebase::detail
{
namespace
{

using Code = FirestoreException::Code;

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z, the range of the store's timestamps.
constexpr qint64 kMinSeconds = -62135596800LL;
constexpr qint64 kMaxSeconds = 253402300799LL;

// Being noreturn matters to callers such as encodePlain, which dereferences its optional kind
// right after the check that ends here.
[[noreturn]] void invalid(const QString &message)
{
    throw FirestoreException(Code::InvalidArgument, message);
}

// Starts with its own space and is empty for the root path, so messages can append it without
// checking whether a field is known.
QString where(const FieldPath &path)
{
    return path.isEmpty() ? QString() : QStringLiteral(" (field %1)").arg(path.canonical());
}

std::string toStd(const QString &s)
{
    return s.toStdString();
}
QString fromStd(const std::string &s)
{
    // The size is passed explicitly, so a text with an embedded zero character is not cut short
    // there.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Field names, and short texts, repeat from document to document (a list of 20,000 clips has
// fifteen names and a few hundred distinct scenes, dates and cameras): one shared copy of each
// per decoding thread saves an allocation per value and the memory of the copies. Bounded: the
// cache starts again when full.
QString shared(const std::string &s)
{
    constexpr size_t kMaxEntries = 4096;
    // One cache per thread needs no lock. The strings handed out are implicitly shared copies, so
    // clearing the cache leaves those already in decoded documents intact.
    thread_local std::unordered_map<std::string, QString> cache;
    if (const auto it = cache.find(s); it != cache.end())
        return it->second;
    if (cache.size() >= kMaxEntries)
        cache.clear();
    return cache.emplace(s, fromStd(s)).first->second;
}

// Turns "/users/u1/" into {users, u1}. Slashes are dropped only at the ends: "users//u1" is
// refused for its empty segment, and "///" is refused as an empty path.
QStringList splitSegments(const QString &path)
{
    QString p = path;
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p.isEmpty())
        invalid(QStringLiteral("A document or collection path is empty"));
    const QStringList segments = p.split(QLatin1Char('/'));
    for (const QString &s : segments) {
        if (s.isEmpty())
            invalid(QStringLiteral("The path \"%1\" has an empty segment").arg(path));
        if (s == QLatin1String(".") || s == QLatin1String(".."))
            invalid(QStringLiteral("The path \"%1\" has a segment \"%2\"").arg(path, s));
    }
    return segments;
}

// Nanoseconds count forward even before 1970, hence the check against negative ones: 1.5 seconds
// before the epoch is seconds -2 with nanos 500,000,000.
void checkTimestamp(qint64 seconds, qint32 nanos, const FieldPath &path)
{
    if (seconds < kMinSeconds || seconds > kMaxSeconds || nanos < 0 || nanos > 999'999'999)
        invalid(QStringLiteral("Timestamp out of range%1").arg(where(path)));
}

void checkGeoPoint(const GeoPoint &g, const FieldPath &path)
{
    // Written as negated "inside the range" tests so that NaN is refused too: each comparison with
    // NaN is false, whereas a plain "latitude < -90 || latitude > 90" would let it pass.
    if (!(g.latitude >= -90 && g.latitude <= 90) || !(g.longitude >= -180 && g.longitude <= 180))
        invalid(QStringLiteral("Geo point out of range%1").arg(where(path)));
}

// How the values met while parsing write data are treated.
enum class Mode {
    Set, // set without merge: markers become transforms, deleteField() is refused
    Merge, // set with merge: every leaf is in the mask, deleteField() too
    Update, // update values: markers become transforms; deleteField() only at the top
    Argument, // query values and array elements: no markers at all
};

// What one parse collects beside the fields. The database is held by reference and must outlive
// the context. The mask is filled in every mode, but only a merging encodeSet reads it;
// encodeUpdate builds its own.
struct ParseContext {
    const DatabasePath &db;
    Mode mode;
    QList<FieldPath> mask;
    google::protobuf::RepeatedPtrField<v1::DocumentTransform::FieldTransform> transforms;
};

void encodeArrayElements(
    const QVariantList &list, v1::ArrayValue *out, ParseContext &ctx, const FieldPath &path);

void encodePlain(const QVariant &value, v1::Value *out, ParseContext &ctx, const FieldPath &path);

// Adds one transform for a marker at the given path. The entry is added before the operand is
// checked, so when this throws, the context holds a half-built transform and must be dropped with
// the write, as happens when the exception leaves encodeSet or encodeUpdate.
void addTransform(const FieldValue &marker, const FieldPath &path, ParseContext &ctx)
{
    auto *t = ctx.transforms.Add();
    t->set_field_path(toStd(path.canonical()));
    switch (marker.kind()) {
    case FieldValue::Kind::ServerTimestamp:
        t->set_set_to_server_value(v1::DocumentTransform::FieldTransform::REQUEST_TIME);
        break;
    case FieldValue::Kind::Increment: {
        // Checked here because encodePlain would accept any storable kind, such as a string, as
        // the operand.
        const auto kind = valueKind(marker.operand());
        if (kind != ValueKind::Integer && kind != ValueKind::Double)
            invalid(QStringLiteral("increment() takes a number%1").arg(where(path)));
        // Operands get a context of their own, so that nothing met inside them reaches the mask or
        // transforms of the write.
        ParseContext arg { ctx.db, Mode::Argument, {}, {} };
        encodePlain(marker.operand(), t->mutable_increment(), arg, path);
        break;
    }
    case FieldValue::Kind::ArrayUnion: {
        ParseContext arg { ctx.db, Mode::Argument, {}, {} };
        encodeArrayElements(marker.elements(), t->mutable_append_missing_elements(), arg, path);
        break;
    }
    case FieldValue::Kind::ArrayRemove: {
        ParseContext arg { ctx.db, Mode::Argument, {}, {} };
        encodeArrayElements(marker.elements(), t->mutable_remove_all_from_array(), arg, path);
        break;
    }
    case FieldValue::Kind::Delete:
        break; // handled by the callers
    }
}

// Parses one value of write data. Returns false when the value leaves nothing in the document's
// fields: a marker (it went to the mask or the transforms), or a map of only markers (the map is
// not sent as an empty one: the transforms make it).
bool parseValue(const QVariant &value, v1::Value *out, ParseContext &ctx, const FieldPath &path)
{
    // Must come before the map and plain cases, since a marker is an instruction and not a value
    // to store.
    if (value.metaType() == QMetaType::fromType<FieldValue>()) {
        const auto marker = value.value<FieldValue>();
        if (ctx.mode == Mode::Argument)
            invalid(QStringLiteral("A FieldValue cannot stand here%1").arg(where(path)));
        if (marker.kind() == FieldValue::Kind::Delete) {
            // In Update mode a delete reaches this point only from inside a map, because
            // encodeUpdate takes the top-level ones out before calling parseValue.
            if (ctx.mode != Mode::Merge)
                invalid(QStringLiteral("deleteField() is only for set() with merge and for the "
                                       "top level of update()%1")
                            .arg(where(path)));
            // A path in the mask without a value in the fields is how the protocol asks for a
            // field to be deleted.
            ctx.mask.append(path);
            return false;
        }
        addTransform(marker, path, ctx);
        return false;
    }
    if (valueKind(value) == ValueKind::Map) {
        const QVariantMap map = mapEntries(value);
        // Taking the mutable map already marks the output as a map, so an empty map is sent as one
        // and not as a value without a type.
        auto *fields = out->mutable_map_value()->mutable_fields();
        // An empty map has no leaves to name it in the mask, so it counts as a leaf itself;
        // otherwise merging {a: {}} would leave "a" out of the write. The root path is never put
        // in the mask.
        if (map.isEmpty() && !path.isEmpty())
            ctx.mask.append(path);
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.key().isEmpty())
                invalid(QStringLiteral("A map key is empty%1").arg(where(path)));
            // Built apart and moved in only when something remains, so that a marker leaves no
            // entry without a type under its key.
            v1::Value child;
            if (parseValue(it.value(), &child, ctx, path.child(it.key())))
                (*fields)[toStd(it.key())] = std::move(child);
        }
        // For {a: {b: serverTimestamp()}} the inner map ends with no fields and gives false, so
        // "a" is left out and the transform on a.b creates it. For {a: {}} the result is true and
        // the empty map is stored.
        return map.isEmpty() || !fields->empty();
    }
    encodePlain(value, out, ctx, path);
    if (!path.isEmpty())
        ctx.mask.append(path);
    return true;
}

// Only the database is used from the caller's context. The path serves the messages: elements have
// no field path of their own, so they are parsed under the empty one.
void encodeArrayElements(
    const QVariantList &list, v1::ArrayValue *out, ParseContext &ctx, const FieldPath &path)
{
    ParseContext arg { ctx.db, Mode::Argument, {}, {} };
    for (const QVariant &element : list) {
        // Only an array directly inside an array is refused. One inside a map, as in [{a: [1]}],
        // passes, because the map is parsed by parseValue and its entries do not come through this
        // check.
        if (valueKind(element) == ValueKind::Array)
            invalid(QStringLiteral("An array cannot hold an array directly%1").arg(where(path)));
        if (element.metaType() == QMetaType::fromType<FieldValue>())
            invalid(QStringLiteral("A FieldValue cannot stand in an array%1").arg(where(path)));
        parseValue(element, out->add_values(), arg, FieldPath());
    }
}

// Writes a value that is neither a marker nor subject to the mask. The kind comes from valueKind,
// and a type without one is refused by name; the path is used for error messages.
void encodePlain(const QVariant &value, v1::Value *out, ParseContext &ctx, const FieldPath &path)
{
    const auto kind = valueKind(value);
    if (!kind)
        invalid(QStringLiteral("The store cannot hold a value of type %1%2")
                    .arg(QString::fromLatin1(value.metaType().name()), where(path)));
    switch (*kind) {
    case ValueKind::Null:
        out->set_null_value(google::protobuf::NULL_VALUE);
        break;
    case ValueKind::Boolean:
        out->set_boolean_value(value.toBool());
        break;
    case ValueKind::Integer:
        out->set_integer_value(value.toLongLong());
        break;
    case ValueKind::Double:
        out->set_double_value(value.toDouble());
        break;
    case ValueKind::Timestamp: {
        // Two C++ types share this kind, and only a QDateTime needs converting. Both then pass the
        // same range check.
        const Timestamp t = value.metaType() == QMetaType::fromType<QDateTime>()
            ? Timestamp::fromDateTime(value.toDateTime())
            : value.value<Timestamp>();
        checkTimestamp(t.seconds, t.nanos, path);
        out->mutable_timestamp_value()->set_seconds(t.seconds);
        out->mutable_timestamp_value()->set_nanos(t.nanos);
        break;
    }
    case ValueKind::String: {
        const QByteArray utf8 = value.toString().toUtf8();
        // The length is given explicitly so that zero characters inside the text are kept; the
        // bytes below are handled likewise.
        out->set_string_value(utf8.constData(), static_cast<size_t>(utf8.size()));
        break;
    }
    case ValueKind::Bytes: {
        const QByteArray b = value.toByteArray();
        out->set_bytes_value(b.constData(), static_cast<size_t>(b.size()));
        break;
    }
    case ValueKind::Reference: {
        // Normalizing drops outer slashes and throws unless the path has an even number of
        // segments. The name is then built under the context's database.
        const QString p = normalizeDocumentPath(value.value<DocumentReferenceValue>().path);
        out->set_reference_value(ctx.db.documentName(p));
        break;
    }
    case ValueKind::GeoPoint: {
        const auto g = value.value<GeoPoint>();
        checkGeoPoint(g, path);
        out->mutable_geo_point_value()->set_latitude(g.latitude);
        out->mutable_geo_point_value()->set_longitude(g.longitude);
        break;
    }
    case ValueKind::Array:
        encodeArrayElements(arrayElements(value), out->mutable_array_value(), ctx, path);
        break;
    case ValueKind::Map: {
        ParseContext arg { ctx.db, Mode::Argument, {}, {} };
        parseValue(value, out, arg, FieldPath());
        break;
    }
    }
}

v1::Value *valueSlot(google::protobuf::Map<std::string, v1::Value> *fields, const FieldPath &path)
{
    auto *current = fields;
    const QStringList &segments = path.segments();
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        v1::Value &v = (*current)[toStd(segments.at(i))];
        current = v.mutable_map_value()->mutable_fields();
    }
    return &(*current)[toStd(segments.last())];
}

// The mask in the order of the paths, segment by segment, as every client sends it.
void setMask(v1::Write &write, QList<FieldPath> paths)
{
    // Compares whole segments, so a parent comes before its children: {a}, then {a, b}, then {b}.
    // The list was taken by value, so the caller's order is untouched.
    std::sort(paths.begin(), paths.end(), [](const FieldPath &a, const FieldPath &b) {
        return std::lexicographical_compare(
            a.segments().begin(), a.segments().end(), b.segments().begin(), b.segments().end());
    });
    // Creates the mask message even for an empty list. The difference counts: a write without a
    // mask replaces the whole document, while one with an empty mask changes no fields.
    auto *mask = write.mutable_update_mask();
    for (const FieldPath &p : std::as_const(paths))
        mask->add_field_paths(toStd(p.canonical()));
}

void setTransforms(v1::Write &write, ParseContext &ctx)
{
    // Moves the transforms out, so the context must not be used for them afterwards.
    for (auto &t : ctx.transforms)
        *write.add_update_transforms() = std::move(t);
}

} // namespace

DatabasePath::DatabasePath(const QString &projectId, const QString &databaseId)
{
    // A slash would add a segment to every resource name built from the id, and the names are
    // later taken apart by counting segments.
    if (projectId.isEmpty() || projectId.contains(QLatin1Char('/')))
        invalid(QStringLiteral("The project id \"%1\" is not valid").arg(projectId));
    if (databaseId.isEmpty() || databaseId.contains(QLatin1Char('/')))
        invalid(QStringLiteral("The database id \"%1\" is not valid").arg(databaseId));
    m_database = "projects/" + toStd(projectId) + "/databases/" + toStd(databaseId);
    m_documents = m_database + "/documents";
}

// Appends the path as it stands; callers are expected to have normalized it.
std::string DatabasePath::documentName(const QString &path) const
{
    return m_documents + "/" + toStd(path);
}

// For "users/u1/clips" this gives the name of the document users/u1; for "clips", which has no
// slash, it gives the documents root.
std::string DatabasePath::collectionParent(const QString &collectionPath) const
{
    const qsizetype slash = collectionPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return m_documents;
    return m_documents + "/" + toStd(collectionPath.left(slash));
}

std::optional<QString> DatabasePath::relativePath(const std::string &name) const
{
    // The length test comes first: it makes the index of the slash valid and refuses a name with
    // nothing after it. The slash test keeps ".../documentsX/a" from passing as a name below
    // ".../documents".
    if (name.size() <= m_documents.size() + 1
        || name.compare(0, m_documents.size(), m_documents) != 0 || name[m_documents.size()] != '/')
        return std::nullopt;
    return fromStd(name.substr(m_documents.size() + 1));
}

QString normalizeDocumentPath(const QString &path)
{
    const QStringList s = splitSegments(path);
    // Collections and documents alternate along a path, so "users/u1" names a document and
    // "users/u1/clips" a collection.
    if (s.size() % 2 != 0)
        invalid(QStringLiteral("\"%1\" is not a document path (it needs an even number of "
                               "segments)")
                    .arg(path));
    return s.join(QLatin1Char('/'));
}

QString normalizeCollectionPath(const QString &path)
{
    const QStringList s = splitSegments(path);
    if (s.size() % 2 != 1)
        invalid(QStringLiteral("\"%1\" is not a collection path (it needs an odd number of "
                               "segments)")
                    .arg(path));
    return s.join(QLatin1Char('/'));
}

// Copies without a range check; decodeValue checks field values before it calls this.
Timestamp decodeTimestamp(const google::protobuf::Timestamp &t)
{
    return Timestamp { t.seconds(), t.nanos() };
}

QVariant decodeValue(const v1::Value &value)
{
    switch (value.value_type_case()) {
    case v1::Value::kNullValue:
        // A variant holding nullptr, not a default-constructed one, so a stored null remains a
        // valid value.
        return QVariant::fromValue(nullptr);
    case v1::Value::kBooleanValue:
        return value.boolean_value();
    case v1::Value::kIntegerValue:
        // The type is named because protobuf's 64-bit integer can be a different C++ type from
        // qint64 on some platforms, and the variant's type would change with it.
        return QVariant::fromValue<qint64>(value.integer_value());
    case v1::Value::kDoubleValue:
        return value.double_value();
    case v1::Value::kTimestampValue: {
        const auto &t = value.timestamp_value();
        if (t.seconds() < kMinSeconds || t.seconds() > kMaxSeconds || t.nanos() < 0
            || t.nanos() > 999'999'999)
            throw DecodeError { QStringLiteral("a timestamp out of range (%1 s, %2 ns)")
                                    .arg(t.seconds())
                                    .arg(t.nanos()) };
        return QVariant::fromValue(decodeTimestamp(t));
    }
    case v1::Value::kStringValue: {
        const std::string &text = value.string_value();
        // The limit counts UTF-8 bytes, not characters. Longer texts bypass the cache, so they
        // neither fill it nor push out the short ones.
        return text.size() <= 16 ? shared(text) : fromStd(text);
    }
    case v1::Value::kBytesValue: {
        const std::string &b = value.bytes_value();
        return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
    }
    case v1::Value::kReferenceValue: {
        // projects/<p>/databases/<d>/documents/<even number of segments>
        const QString name = fromStd(value.reference_value());
        const QStringList s = name.split(QLatin1Char('/'));
        // Five leading segments plus at least one collection and document pair make seven, and
        // further pairs keep the count odd. With 7 segments, mid(5) below leaves the two of the
        // document's path.
        const bool ok = s.size() >= 7 && s.size() % 2 == 1 && s.at(0) == QLatin1String("projects")
            && s.at(2) == QLatin1String("databases") && s.at(4) == QLatin1String("documents")
            && std::none_of(s.begin(), s.end(), [](const QString &x) { return x.isEmpty(); });
        if (!ok)
            throw DecodeError { QStringLiteral("a malformed reference \"%1\"").arg(name) };
        return QVariant::fromValue(DocumentReferenceValue { s.mid(5).join(QLatin1Char('/')) });
    }
    case v1::Value::kGeoPointValue: {
        const GeoPoint g { value.geo_point_value().latitude(),
            value.geo_point_value().longitude() };
        if (!(g.latitude >= -90 && g.latitude <= 90)
            || !(g.longitude >= -180 && g.longitude <= 180))
            throw DecodeError { QStringLiteral("a geo point out of range") };
        return QVariant::fromValue(g);
    }
    case v1::Value::kArrayValue: {
        QVariantList list;
        list.reserve(value.array_value().values_size());
        for (const auto &v : value.array_value().values())
            list.append(decodeValue(v));
        return list;
    }
    case v1::Value::kMapValue:
        return decodeFields(value.map_value().fields());
    case v1::Value::VALUE_TYPE_NOT_SET:
        throw DecodeError { QStringLiteral("a value of unknown type") };
    // Leads to the throw below, so a kind that is not handled here makes the document unreadable
    // instead of silently losing a field.
    default:
        break;
    }
    throw DecodeError { QStringLiteral("a value of a type documents cannot hold (case %1)")
                            .arg(static_cast<int>(value.value_type_case())) };
}

QVariantMap decodeFields(const google::protobuf::Map<std::string, v1::Value> &fields)
{
    QVariantMap out;
    for (const auto &[key, v] : fields) {
        try {
            out.insert(shared(key), decodeValue(v));
        } catch (DecodeError &e) {
            // The error is caught by reference and rethrown as the same object, so each level of
            // nesting adds its name in front: a bad point at a.b ends as: field "a": field "b": a
            // geo point out of range.
            e.message = QStringLiteral("field \"%1\": %2").arg(fromStd(key), e.message);
            throw;
        }
    }
    return out;
}

DocumentSnapshot decodeDocument(const v1::Document &document, const DatabasePath &db)
{
    const auto path = db.relativePath(document.name());
    const Timestamp created = decodeTimestamp(document.create_time());
    const Timestamp updated = decodeTimestamp(document.update_time());
    // Without a relative path the snapshot carries the full resource name, so that the document
    // can still be identified.
    if (!path)
        return DocumentSnapshot::unreadable(fromStd(document.name()),
            QStringLiteral("a name outside the database"), created, updated);
    try {
        // Nothing of a partly decoded map survives a failure: one bad field makes the whole
        // document unreadable, with its path and times kept.
        return DocumentSnapshot::existing(*path, decodeFields(document.fields()), created, updated);
    } catch (const DecodeError &e) {
        return DocumentSnapshot::unreadable(*path, e.message, created, updated);
    }
}

// The result of parseValue can be ignored: Argument mode refuses markers, so no value is ever left
// out. The mask collected on the way is dropped with the context.
void encodeValue(const QVariant &value, v1::Value *out, const DatabasePath &db)
{
    ParseContext ctx { db, Mode::Argument, {}, {} };
    parseValue(value, out, ctx, FieldPath());
}

v1::Write encodeSet(
    const DatabasePath &db, const QString &documentPath, const QVariantMap &data, SetOption option)
{
    ParseContext ctx { db, option == SetOption::Merge ? Mode::Merge : Mode::Set, {}, {} };
    v1::Write write;
    auto *doc = write.mutable_update();
    doc->set_name(db.documentName(documentPath));
    auto *fields = doc->mutable_fields();
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (it.key().isEmpty())
            invalid(QStringLiteral("A field name is empty"));
        const FieldPath path(QStringList { it.key() });
        v1::Value v;
        if (parseValue(it.value(), &v, ctx, path))
            (*fields)[toStd(it.key())] = std::move(v);
    }
    // Without merge the mask is left unset, so the write replaces the document. With merge, only
    // the leaves collected by parseValue are touched.
    if (option == SetOption::Merge)
        setMask(write, ctx.mask);
    setTransforms(write, ctx);
    return write;
}

v1::Write encodeUpdate(
    const DatabasePath &db, const QString &documentPath, const FieldUpdates &updates)
{
    if (updates.isEmpty())
        invalid(QStringLiteral("An update names no fields: there is nothing to write"));
    // Compares each ordered pair, so a conflict is found whichever path comes first. Updating both
    // "a" and "a.b" is refused, since the first replaces the map that the second writes into.
    for (qsizetype i = 0; i < updates.size(); ++i) {
        if (updates.at(i).first.isEmpty())
            invalid(QStringLiteral("An update names an empty field path"));
        for (qsizetype j = 0; j < updates.size(); ++j) {
            if (i != j && updates.at(i).first.isPrefixOf(updates.at(j).first))
                invalid(QStringLiteral("The update names both %1 and %2")
                            .arg(updates.at(i).first.canonical(), updates.at(j).first.canonical()));
        }
    }
    ParseContext ctx { db, Mode::Update, {}, {} };
    v1::Write write;
    auto *doc = write.mutable_update();
    doc->set_name(db.documentName(documentPath));
    QList<FieldPath> mask;
    for (const auto &[path, value] : updates) {
        if (value.metaType() == QMetaType::fromType<FieldValue>()) {
            const auto marker = value.value<FieldValue>();
            // A deleted field goes to the mask with no value. Other markers go to the transforms
            // alone, and putting them in the mask too would ask for the field's deletion.
            if (marker.kind() == FieldValue::Kind::Delete)
                mask.append(path);
            else
                addTransform(marker, path, ctx);
            continue;
        }
        // A field named is replaced as a whole, also by a map whose entries are all markers:
        // it is in the mask with nothing in the fields, and the transforms fill it.
        v1::Value v;
        if (parseValue(value, &v, ctx, path))
            *valueSlot(doc->mutable_fields(), path) = std::move(v);
        // This local list names the field as given, not the leaves that parseValue gathers in the
        // context: updating a with {b: 1} masks "a", so the map's other entries disappear, whereas
        // a.b would leave them.
        mask.append(path);
    }
    setMask(write, mask);
    // An update needs an existing document; with this precondition the server refuses the write
    // instead of creating one.
    write.mutable_current_document()->set_exists(true);
    setTransforms(write, ctx);
    return write;
}

v1::Write encodeDelete(const DatabasePath &db, const QString &documentPath)
{
    v1::Write write;
    write.set_delete_(db.documentName(documentPath));
    return write;
}

std::string queryParent(const Query &query, const DatabasePath &db)
{
    return db.collectionParent(query.collectionPath());
}

namespace
{

bool isNaN(const QVariant &v)
{
    return valueKind(v) == ValueKind::Double && std::isnan(v.toDouble());
}

bool isNull(const QVariant &v)
{
    return valueKind(v) == ValueKind::Null;
}

void encodeFilter(const Query::Filter &f, v1::StructuredQuery::Filter *out, const DatabasePath &db)
{
    using FF = v1::StructuredQuery::FieldFilter;
    using UF = v1::StructuredQuery::UnaryFilter;
    const std::string field = toStd(f.field.canonical());
    // The protocol tests for null and NaN with unary operators that carry no value, so equality
    // with either is rewritten: "== null" becomes IS_NULL and "!= NaN" becomes IS_NOT_NAN. Other
    // operators go on to the ordinary field filter.
    if ((f.op == Query::Operator::Equal || f.op == Query::Operator::NotEqual)
        && (isNull(f.value) || isNaN(f.value))) {
        auto *u = out->mutable_unary_filter();
        u->mutable_field()->set_field_path(field);
        const bool eq = f.op == Query::Operator::Equal;
        u->set_op(isNull(f.value) ? (eq ? UF::IS_NULL : UF::IS_NOT_NULL)
                                  : (eq ? UF::IS_NAN : UF::IS_NOT_NAN));
        return;
    }
    auto *ff = out->mutable_field_filter();
    ff->mutable_field()->set_field_path(field);
    switch (f.op) {
    case Query::Operator::Equal:
        ff->set_op(FF::EQUAL);
        break;
    case Query::Operator::NotEqual:
        ff->set_op(FF::NOT_EQUAL);
        break;
    case Query::Operator::LessThan:
        ff->set_op(FF::LESS_THAN);
        break;
    case Query::Operator::LessThanOrEqual:
        ff->set_op(FF::LESS_THAN_OR_EQUAL);
        break;
    case Query::Operator::GreaterThan:
        ff->set_op(FF::GREATER_THAN);
        break;
    case Query::Operator::GreaterThanOrEqual:
        ff->set_op(FF::GREATER_THAN_OR_EQUAL);
        break;
    case Query::Operator::ArrayContains:
        ff->set_op(FF::ARRAY_CONTAINS);
        break;
    case Query::Operator::In:
        ff->set_op(FF::IN);
        break;
    case Query::Operator::NotIn:
        ff->set_op(FF::NOT_IN);
        break;
    }
    encodeValue(f.value, ff->mutable_value(), db);
}

} // namespace

v1::StructuredQuery encodeQuery(const Query &query, const DatabasePath &db)
{
    v1::StructuredQuery q;
    const QString &c = query.collectionPath();
    // The last segment is the collection's id, and the rest travels apart as queryParent's result:
    // "users/u1/clips" is sent as "clips" under the document users/u1.
    q.add_from()->set_collection_id(toStd(c.section(QLatin1Char('/'), -1)));
    const auto &filters = query.filters();
    // A single filter is sent bare and several are joined by AND; with none, the where clause
    // stays unset.
    if (filters.size() == 1) {
        encodeFilter(filters.first(), q.mutable_where(), db);
    } else if (filters.size() > 1) {
        auto *composite = q.mutable_where()->mutable_composite_filter();
        composite->set_op(v1::StructuredQuery::CompositeFilter::AND);
        for (const auto &f : filters)
            encodeFilter(f, composite->add_filters(), db);
    }
    for (const auto &o : query.effectiveOrder()) {
        auto *order = q.add_order_by();
        order->mutable_field()->set_field_path(toStd(o.field.canonical()));
        order->set_direction(o.direction == Query::Direction::Ascending
                ? v1::StructuredQuery::ASCENDING
                : v1::StructuredQuery::DESCENDING);
    }
    // The limit is a wrapper message, so leaving it unset means no limit, which differs from a
    // value of 0.
    if (const auto limit = query.limitCount())
        q.mutable_limit()->set_value(*limit);
    return q;
}

std::weak_ordering compareDocumentPaths(const QString &a, const QString &b)
{
    return comparePaths(a, b);
}

// Walks the order's fields until one decides. The result has to match the order encodeQuery asks
// of the server, as both work from the query's effective order.
std::weak_ordering compareDocuments(
    const DocumentSnapshot &a, const DocumentSnapshot &b, const QList<Query::Order> &order)
{
    static const QVariantMap empty;
    // An unreadable document counts as having no fields, so it sorts with those that lack the
    // field.
    const QVariantMap &da = a.isReadable() ? a.data() : empty;
    const QVariantMap &dbm = b.isReadable() ? b.data() : empty;
    for (const auto &o : order) {
        std::weak_ordering c = std::weak_ordering::equivalent;
        if (o.field.isDocumentId()) {
            c = compareDocumentPaths(a.path(), b.path());
        } else {
            const auto va = valueAt(da, o.field.segments());
            const auto vb = valueAt(dbm, o.field.segments());
            if (va && vb)
                c = compareValues(*va, *vb);
            else if (va || vb)
                c = va ? std::weak_ordering::greater : std::weak_ordering::less; // missing first
        }
        if (c != 0)
            return o.direction == Query::Direction::Ascending ? c : 0 <=> c;
    }
    // Ties on every field are settled by path, so two documents with different paths do not depend
    // on the order in which they arrived.
    return compareDocumentPaths(a.path(), b.path());
}

} // namespace kestrane::firebase::detail
