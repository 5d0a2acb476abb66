#pragma once
// A contour's spans in order, each linked in through the hook it carries (zdSpanLink): no node is
// allocated per span, and a span's place lasts until it leaves the list, whatever is inserted or
// removed around it.  The list owns its spans: erasing one deletes it, Take hands it back.
// Iterators yield the span's pointer (const for a const_iterator).
//
// The list takes a new stamp whenever a span may have left it (erase, take, replace, clear, the
// source of a splice): stamps are unique over the process's life, so a position remembered with
// its list's address and stamp is known alive while both still match.  Inserting and reversing
// keep every span, and the stamp.
#include "geometry/zdSpan.h"
#include "geometry/zdSpanLink.h"
#include "geometry/zdSpanPool.h"
#include "geometry/zdStampedList.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>

template <class Span> class zdSpanListIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Span*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Span*;

    zdSpanListIterator() = default;
    // A mutable iterator reads as a const one.
    template <class Other, class = std::enable_if_t<std::is_same_v<Other, std::remove_const_t<Span>> &&
                                                    std::is_const_v<Span>>>
    zdSpanListIterator(const zdSpanListIterator<Other>& other) : m_link(other.m_link) {}

    Span* operator*() const { return &static_cast<Span&>(*m_link); }
    zdSpanListIterator& operator++() {
        m_link = m_link->m_next;
        return *this;
    }
    zdSpanListIterator operator++(int) {
        zdSpanListIterator before = *this;
        ++*this;
        return before;
    }
    zdSpanListIterator& operator--() {
        m_link = m_link->m_prev;
        return *this;
    }
    zdSpanListIterator operator--(int) {
        zdSpanListIterator before = *this;
        --*this;
        return before;
    }
    friend bool operator==(const zdSpanListIterator& a, const zdSpanListIterator& b) {
        return a.m_link == b.m_link;
    }

private:
    friend class zdSpanList;
    template <class Other> friend class zdSpanListIterator;
    explicit zdSpanListIterator(zdSpanLink* link) : m_link(link) {}

    zdSpanLink* m_link = nullptr;
};

class zdSpanList {
public:
    using iterator = zdSpanListIterator<zdSpan>;
    using const_iterator = zdSpanListIterator<const zdSpan>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    zdSpanList() { m_end.m_prev = m_end.m_next = &m_end; }
    // An empty list that goes on from a stamp given out before (zdContour keeps a packed
    // contour's stamp while it has no list).
    explicit zdSpanList(uint64_t stamp) : zdSpanList() { m_stamp = stamp; }
    ~zdSpanList() { DeleteAll(); }
    zdSpanList(const zdSpanList&) = delete;
    zdSpanList& operator=(const zdSpanList&) = delete;
    // A list made on its own (a contour's) lives in the span pool beside its spans.
    static void* operator new(std::size_t bytes) { return zdSpanPool::Allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept { zdSpanPool::Free(block, bytes); }

    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }
    uint64_t Stamp() const { return m_stamp; }

    iterator begin() { return iterator(m_end.m_next); }
    iterator end() { return iterator(&m_end); }
    const_iterator begin() const { return const_iterator(m_end.m_next); }
    const_iterator end() const { return const_iterator(const_cast<zdSpanLink*>(&m_end)); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    // Not on an empty list.
    zdSpan* front() { return *begin(); }
    zdSpan* back() { return *std::prev(end()); }
    const zdSpan* front() const { return *begin(); }
    const zdSpan* back() const { return *std::prev(end()); }

    // The same place, editable.
    iterator Mutable(const_iterator pos) { return iterator(pos.m_link); }

    // Links the span in before pos; the span must be in no list.
    iterator insert(const_iterator pos, std::unique_ptr<zdSpan> span) {
        zdSpanLink* link = span.release();
        assert(!link->IsLinked());
        zdSpanLink* next = pos.m_link;
        link->m_prev = next->m_prev;
        link->m_next = next;
        next->m_prev->m_next = link;
        next->m_prev = link;
        ++m_count;
        return iterator(link);
    }
    void push_back(std::unique_ptr<zdSpan> span) { insert(end(), std::move(span)); }
    // Unlinks the span at pos and hands it over.
    std::unique_ptr<zdSpan> Take(const_iterator pos) {
        Restamp();
        zdSpanLink* link = pos.m_link;
        Unlink(link);
        --m_count;
        return std::unique_ptr<zdSpan>(&static_cast<zdSpan&>(*link));
    }
    // Deletes the span at pos; the place after it.
    iterator erase(const_iterator pos) {
        const iterator next(pos.m_link->m_next);
        Take(pos);
        return next;
    }
    iterator erase(const_iterator first, const_iterator last) {
        while (first != last)
            first = erase(first);
        return Mutable(last);
    }
    // Puts span in pos's place (pos then names it) and hands the old span over.
    std::unique_ptr<zdSpan> Replace(iterator& pos, std::unique_ptr<zdSpan> span) {
        const iterator next(pos.m_link->m_next);
        std::unique_ptr<zdSpan> old = Take(pos);
        pos = insert(next, std::move(span));
        return old;
    }
    void clear() {
        Restamp();
        DeleteAll();
        m_end.m_prev = m_end.m_next = &m_end;
        m_count = 0;
    }
    // Moves every span of `other` (this list or another) before pos.
    void splice(const_iterator pos, zdSpanList& other) { splice(pos, other, other.begin(), other.end()); }
    // Moves [first, last) of `other` (this list or another; pos not inside the range) before pos.
    void splice(const_iterator pos, zdSpanList& other, const_iterator first, const_iterator last) {
        other.Restamp();
        if (first == last)
            return;
        if (&other != this) {
            const std::size_t moved = std::size_t(std::distance(first, last));
            other.m_count -= moved;
            m_count += moved;
        }
        zdSpanLink* head = first.m_link;
        zdSpanLink* tail = last.m_link->m_prev;
        head->m_prev->m_next = last.m_link;
        last.m_link->m_prev = head->m_prev;
        zdSpanLink* next = pos.m_link;
        head->m_prev = next->m_prev;
        tail->m_next = next;
        next->m_prev->m_next = head;
        next->m_prev = tail;
    }
    void reverse() {
        zdSpanLink* link = &m_end;
        do {
            std::swap(link->m_prev, link->m_next);
            link = link->m_prev;
        } while (link != &m_end);
    }

private:
    void Restamp() { m_stamp = zdNextListStamp(); }
    static void Unlink(zdSpanLink* link) {
        link->m_prev->m_next = link->m_next;
        link->m_next->m_prev = link->m_prev;
        link->m_prev = link->m_next = nullptr;
    }
    void DeleteAll() {
        for (zdSpanLink* link = m_end.m_next; link != &m_end;) {
            zdSpanLink* next = link->m_next;
            link->m_prev = link->m_next = nullptr;
            delete &static_cast<zdSpan&>(*link);
            link = next;
        }
    }

    // The end of the ring: before the first span and after the last.
    zdSpanLink m_end;
    std::size_t m_count = 0;
    uint64_t m_stamp = zdNextListStamp();
};
