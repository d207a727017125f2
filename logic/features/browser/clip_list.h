#pragma once
// A read-only list of clip records that shares its records: a copy, a narrowing or a reordering of
// a list copies none of them, and a record that a later list keeps unchanged is the very same
// object in both, which a comparison tells without reading its fields.

#include "features/browser/clip.h"

#include <QList>

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>

namespace kestrane::browser
{

// One record of a list, shared with every list that holds it.
class SharedClip
{
public:
    // An empty record.
    SharedClip();
    explicit SharedClip(std::shared_ptr<const ClipBasic> clip);
    // A record of its own, copied from `clip`.
    static SharedClip copyOf(const ClipBasic &clip);

    const ClipBasic &operator*() const { return *m_clip; }
    const ClipBasic *operator->() const { return m_clip.get(); }
    // Whether both are the one record (equal copies are not).
    bool isSame(const SharedClip &other) const { return m_clip == other.m_clip; }
    // Equal records: the same one, or equal fields.
    bool operator==(const SharedClip &other) const
    {
        return m_clip == other.m_clip || *m_clip == *other.m_clip;
    }

private:
    std::shared_ptr<const ClipBasic> m_clip;
};

class ClipList
{
public:
    using value_type = ClipBasic;
    using size_type = qsizetype;

    // Iterates over the records as `const ClipBasic &`.
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ClipBasic;
        using difference_type = std::ptrdiff_t;
        using pointer = const ClipBasic *;
        using reference = const ClipBasic &;

        const_iterator() = default;
        explicit const_iterator(QList<SharedClip>::const_iterator it)
            : m_it(it)
        {
        }
        reference operator*() const { return **m_it; }
        pointer operator->() const { return &**m_it; }
        reference operator[](difference_type n) const { return **(m_it + n); }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_it++); }
        const_iterator &operator--()
        {
            --m_it;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_it--); }
        const_iterator &operator+=(difference_type n)
        {
            m_it += n;
            return *this;
        }
        const_iterator &operator-=(difference_type n)
        {
            m_it -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b)
        {
            return a.m_it - b.m_it;
        }
        friend auto operator<=>(const const_iterator &, const const_iterator &) = default;
        friend bool operator==(const const_iterator &, const const_iterator &) = default;

    private:
        QList<SharedClip>::const_iterator m_it;
    };
    using iterator = const_iterator;

    ClipList() = default;
    // The records of `clips`, in its order; the list holds them without copying each.
    ClipList(const QList<ClipBasic> &clips);
    ClipList(std::initializer_list<ClipBasic> clips);
    explicit ClipList(QList<SharedClip> records)
        : m_records(std::move(records))
    {
    }

    qsizetype size() const { return m_records.size(); }
    qsizetype count() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    bool empty() const { return m_records.isEmpty(); }
    const ClipBasic &at(qsizetype i) const { return *m_records.at(i); }
    const ClipBasic &operator[](qsizetype i) const { return *m_records.at(i); }
    const ClipBasic &first() const { return *m_records.first(); }
    const ClipBasic &last() const { return *m_records.last(); }
    const ClipBasic &front() const { return first(); }
    const ClipBasic &back() const { return last(); }
    const_iterator begin() const { return const_iterator(m_records.cbegin()); }
    const_iterator end() const { return const_iterator(m_records.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    const QList<SharedClip> &records() const { return m_records; }
    // A copy of each record.
    QList<ClipBasic> toList() const;
    // "[Clip {name: A001}, Clip {name: A002}]"
    QString toString() const;

    // Element by element; shared records compare without reading their fields.
    bool operator==(const ClipList &other) const { return m_records == other.m_records; }

private:
    QList<SharedClip> m_records;
};

size_t qHash(const ClipList &clips, size_t seed = 0);

} // namespace kestrane::browser
