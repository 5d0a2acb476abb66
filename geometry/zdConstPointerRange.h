#pragma once
// A read-only view of a list of pointers: iterating it yields pointers to const, so that a const
// owner (a group, an object list) hands out nothing that can edit what it holds.
#include <cstddef>
#include <iterator>

template <class Container> class zdConstPointerRange {
    using Base = typename Container::const_iterator;
    using Element = std::remove_pointer_t<typename Container::value_type>;

public:
    class iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = const Element*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = const Element*;

        iterator() = default;
        explicit iterator(Base it) : m_it(it) {}
        const Element* operator*() const { return *m_it; }
        iterator& operator++() {
            ++m_it;
            return *this;
        }
        iterator operator++(int) { return iterator(m_it++); }
        iterator& operator--() {
            --m_it;
            return *this;
        }
        iterator operator--(int) { return iterator(m_it--); }
        friend bool operator==(const iterator& a, const iterator& b) { return a.m_it == b.m_it; }

    private:
        Base m_it;
    };

    explicit zdConstPointerRange(const Container& items) : m_items(&items) {}
    iterator begin() const { return iterator(m_items->begin()); }
    iterator end() const { return iterator(m_items->end()); }
    std::size_t size() const { return m_items->size(); }
    bool empty() const { return m_items->empty(); }

private:
    const Container* m_items;
};
