#pragma once
// The list item of a clip: a document of "projects/<id>/clips_basic", named by the clip's name.

#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <optional>

namespace kestrane::browser
{

class ClipBasic
{
public:
    ClipBasic() = default;
    ClipBasic(const ClipBasic &) = default;
    ClipBasic(ClipBasic &&) noexcept = default;
    ClipBasic &operator=(const ClipBasic &) = default;
    ClipBasic &operator=(ClipBasic &&) noexcept = default;
    virtual ~ClipBasic() = default;

    QString name; // also the id of the clip's documents
    QString scene;
    QString shot;
    QString take;
    QString thumb;
    QString still;
    QString date; // the shooting day, "yyyyMMdd"
    std::optional<QString> camera;
    bool circled = false;
    bool hidden = false;
    QString timecode;
    QString libraryPath; // "librarypath"
    QString reelName; // "reelname"

    // Throws utils::RecordReadError naming "ClipBasic" and the key.
    static ClipBasic fromJson(const QVariantMap &map);
    // The thirteen list-item keys; an absent camera as null.
    QVariantMap toJson() const;
    // "Clip {name: A001C003}"
    virtual QString toString() const;

    // Equal only to a record of the same class with equal fields: a list item never equals a
    // detail record, and two detail records compare their details too.
    bool operator==(const ClipBasic &other) const;
    // Whether both are list items that hold the very same texts (copies of one record, or records
    // read from one field map) and flags: equal, told without reading a text. False says
    // nothing; operator== tells.
    bool sharesFields(const ClipBasic &other) const;

protected:
    // Called with a record of the same class.
    virtual bool equals(const ClipBasic &other) const { return sameBasic(other); }
    // Reads the thirteen list-item keys into this record.
    void readBasic(const QVariantMap &map, const char *record);
    QVariantMap basicJson() const;
    bool sameBasic(const ClipBasic &other) const;
};

size_t qHash(const ClipBasic &clip, size_t seed = 0);

} // namespace kestrane::browser
