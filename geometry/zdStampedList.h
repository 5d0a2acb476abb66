#pragma once
// A std::list that takes a new stamp whenever a node may have left it (erase, clear, pops,
// splices out, assignment, swap).  Stamps are unique over the process's life, so a position
// remembered together with its list's address and stamp is known to be alive while both still
// match: walks over a list can resume from a remembered position instead of searching for it.
// Inserting, reversing and sorting keep every node, and the stamp.
#include <atomic>
#include <cstdint>
#include <list>
#include <utility>

// The next stamp; never 0 and never given twice.  Stamps are odd, so that a word holding either a
// stamp or an object's address tells which it holds.
inline uint64_t zdNextListStamp() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(2, std::memory_order_relaxed);
}

template <class T, class Allocator = std::allocator<T>> class zdStampedList : public std::list<T, Allocator> {
    using Base = std::list<T, Allocator>;

public:
    using typename Base::const_iterator;
    using typename Base::iterator;
    using typename Base::size_type;

    using Base::Base;
    zdStampedList() = default;
    zdStampedList(const zdStampedList& other) : Base(other) {}
    zdStampedList(zdStampedList&& other) noexcept : Base(std::move(other)) { other.Restamp(); }
    ~zdStampedList() = default;
    zdStampedList& operator=(const zdStampedList& other) {
        Restamp();
        Base::operator=(other);
        return *this;
    }
    zdStampedList& operator=(zdStampedList&& other) noexcept {
        Restamp();
        other.Restamp();
        Base::operator=(std::move(other));
        return *this;
    }

    uint64_t Stamp() const { return m_stamp; }

    iterator erase(const_iterator pos) {
        Restamp();
        return Base::erase(pos);
    }
    // An empty range removes nothing (it is how a const iterator becomes a mutable one).
    iterator erase(const_iterator first, const_iterator last) {
        if (first != last)
            Restamp();
        return Base::erase(first, last);
    }
    void clear() noexcept {
        Restamp();
        Base::clear();
    }
    void pop_front() {
        Restamp();
        Base::pop_front();
    }
    void pop_back() {
        Restamp();
        Base::pop_back();
    }
    template <class... Args> void assign(Args&&... args) {
        Restamp();
        Base::assign(std::forward<Args>(args)...);
    }
    void resize(size_type count) {
        Restamp();
        Base::resize(count);
    }
    template <class Predicate> size_type remove_if(Predicate predicate) {
        Restamp();
        return Base::remove_if(predicate);
    }
    size_type remove(const T& value) {
        Restamp();
        return Base::remove(value);
    }
    size_type unique() {
        Restamp();
        return Base::unique();
    }
    void swap(zdStampedList& other) noexcept {
        Restamp();
        other.Restamp();
        Base::swap(other);
    }
    void merge(zdStampedList& other) {
        other.Restamp();
        Base::merge(other);
    }
    void splice(const_iterator pos, zdStampedList& other) {
        other.Restamp();
        Base::splice(pos, other);
    }
    void splice(const_iterator pos, zdStampedList&& other) { splice(pos, other); }
    void splice(const_iterator pos, zdStampedList& other, const_iterator it) {
        other.Restamp();
        Base::splice(pos, other, it);
    }
    void splice(const_iterator pos, zdStampedList& other, const_iterator first, const_iterator last) {
        other.Restamp();
        Base::splice(pos, other, first, last);
    }

private:
    void Restamp() { m_stamp = zdNextListStamp(); }

    uint64_t m_stamp = zdNextListStamp();
};
