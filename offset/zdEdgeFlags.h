#pragma once
// One byte of flags per kernel edge of a Voronoi diagram.
#include <cstdint>
#include <memory>

class zdEdgeFlags {
public:
    enum Bit : uint8_t { kListed = 1, kVisited = 2, kSuppressed = 4 };

    zdEdgeFlags() = default;

    // Zero-filled flags for `count` edges; false (and no flags) when memory runs out.
    bool Allocate(int count);
    void Free();
    int Count() const { return m_count; }

    bool IsListed(int edge) const { return Test(edge, kListed); }
    void SetListed(int edge, bool on) { Set(edge, kListed, on); }
    bool IsVisited(int edge) const { return Test(edge, kVisited); }
    void SetVisited(int edge, bool on) { Set(edge, kVisited, on); }
    bool IsSuppressed(int edge) const { return Test(edge, kSuppressed); }
    void SetSuppressed(int edge, bool on) { Set(edge, kSuppressed, on); }
    void ClearVisited();

private:
    // Out-of-range edges read as clear and ignore writes.
    bool Test(int edge, Bit bit) const { return edge >= 0 && edge < m_count && (m_flags[edge] & bit) != 0; }
    void Set(int edge, Bit bit, bool on);

    std::unique_ptr<uint8_t[]> m_flags;
    int m_count = 0;
};
