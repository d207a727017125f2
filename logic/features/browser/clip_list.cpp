/*
 * Builds lists of shared clip records and turns them back into plain ones. A list made from plain
 * clips keeps them in one block and gives each record a pointer into it, so a single record that
 * outlives the list keeps the whole block alive. Printing and hashing walk the clips through the
 * list's own iterator.
 */
#include "features/browser/clip_list.h"

#include "utils/hashing.h"
#include "utils/text_form.h"

namespace kestrane::browser
{

SharedClip::SharedClip()
{
    // One empty clip serves each default-made record, so these are all the same record and none
    // starts with a null pointer.
    static const std::shared_ptr<const ClipBasic> empty = std::make_shared<const ClipBasic>();
    m_clip = empty;
}

// A null pointer is replaced by the shared empty clip, because the operators dereference m_clip
// unchecked.
SharedClip::SharedClip(std::shared_ptr<const ClipBasic> clip)
    : m_clip(clip ? std::move(clip) : SharedClip().m_clip)
{
}

SharedClip SharedClip::copyOf(const ClipBasic &clip)
{
    return SharedClip(std::make_shared<const ClipBasic>(clip));
}

ClipList::ClipList(const QList<ClipBasic> &clips)
{
    // One block holds the list; each record points into it.
    const auto source = std::make_shared<const QList<ClipBasic>>(clips);
    m_records.reserve(source->size());
    for (const ClipBasic &clip : *source)
        m_records.append(SharedClip(std::shared_ptr<const ClipBasic>(source, &clip)));
}

ClipList::ClipList(std::initializer_list<ClipBasic> clips)
    : ClipList(QList<ClipBasic>(clips))
{
}

QList<ClipBasic> ClipList::toList() const
{
    QList<ClipBasic> list;
    list.reserve(m_records.size());
    for (const SharedClip &record : m_records)
        list.append(*record);
    return list;
}

QString ClipList::toString() const
{
    QStringList parts;
    parts.reserve(size());
    for (const ClipBasic &clip : *this)
        parts.append(clip.toString());
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

size_t qHash(const ClipList &clips, size_t seed)
{
    // As the hash of a QList of the same records.
    size_t h = seed;
    // The order counts: with seed 0, element hashes 1 and 2 give (1 * 31 + 2) ^ 2 = 35, the
    // reverse order 61.
    for (const ClipBasic &clip : clips)
        h = h * 31 + utils::hashOf(clip, seed);
    return h ^ static_cast<size_t>(clips.size());
}

} // namespace kestrane::browser
