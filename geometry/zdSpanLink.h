#pragma once
// The hook by which a span sits in its contour's list (zdSpanList): its two neighbours, kept in
// the span itself, so that a drawing of millions of spans needs no list node per span.  A span
// is in at most one list at a time.  Copying a span never copies its place: a copy starts
// outside any list, and assigning one span to another leaves the target where it was.
class zdSpanLink {
public:
    zdSpanLink() = default;
    zdSpanLink(const zdSpanLink&) noexcept {}
    zdSpanLink& operator=(const zdSpanLink&) noexcept { return *this; }
    ~zdSpanLink() = default;

    bool IsLinked() const { return m_next != nullptr; }

private:
    friend class zdSpanList;
    template <class Span> friend class zdSpanListIterator;

    zdSpanLink* m_prev = nullptr;
    zdSpanLink* m_next = nullptr;
};
