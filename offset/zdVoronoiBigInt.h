#pragma once
// The exact integer the Voronoi builder falls back on when its filtered predicates cannot decide.
// Boost.Polygon's own integer works in 32-bit chunks; smooth input (flattened curves, consecutive
// segments a few degrees apart) sends many circle events down the exact path, where its chunk
// products were most of the build.  This one has 64-bit limbs and the same capacity (2048 bits),
// so a product needs a quarter of the limb multiplications.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace zdVoronoiExact {

class BigInt {
public:
    static constexpr int kLimbs = 32;

    BigInt() = default;
    BigInt(int32_t v) { Set(static_cast<int64_t>(v)); }
    BigInt(int64_t v) { Set(v); }

    // Sign times the number of limbs in use.
    int Count() const { return m_count; }
    int Size() const { return std::abs(m_count); }
    const uint64_t* Limbs() const { return m_limb; }

    BigInt operator-() const {
        BigInt r = *this;
        r.m_count = -r.m_count;
        return r;
    }
    BigInt operator+(const BigInt& o) const {
        BigInt r;
        r.AddSigned(*this, o.m_limb, o.Size(), o.m_count >= 0);
        return r;
    }
    BigInt operator-(const BigInt& o) const {
        BigInt r;
        r.AddSigned(*this, o.m_limb, o.Size(), o.m_count < 0);
        return r;
    }
    BigInt operator*(const BigInt& o) const {
        BigInt r;
        r.Multiply(*this, o);
        return r;
    }
    BigInt operator*(int32_t v) const { return *this * BigInt(v); }
    BigInt operator*(int64_t v) const { return *this * BigInt(v); }

    bool operator==(const BigInt& o) const {
        return m_count == o.m_count && std::equal(m_limb, m_limb + Size(), o.m_limb);
    }

    // Value = mantissa x 2^exponent, the mantissa correctly rounded to a double.
    std::pair<double, int> Split() const {
        const int n = Size();
        if (n == 0)
            return {0.0, 0};
        const uint64_t top = m_limb[n - 1];
        double mantissa;
        int exponent = 64 * (n - 1);
        if (n == 1) {
            mantissa = static_cast<double>(top);
        } else {
            // The leading 64 bits, the rest folded into a sticky lowest bit so the one rounding of
            // the conversion rounds the whole value.
            const int lead = __builtin_clzll(top);
            uint64_t head = top;
            uint64_t below = m_limb[n - 2];
            if (lead > 0) {
                head = (top << lead) | (below >> (64 - lead));
                below <<= lead;
            }
            bool sticky = below != 0;
            for (int i = n - 3; i >= 0 && !sticky; --i)
                sticky = m_limb[i] != 0;
            if (sticky)
                head |= 1;
            mantissa = static_cast<double>(head);
            exponent -= lead;
        }
        return {m_count < 0 ? -mantissa : mantissa, exponent};
    }
    double ToDouble() const {
        const auto [mantissa, exponent] = Split();
        return std::ldexp(mantissa, exponent);
    }

private:
    void Set(int64_t v) {
        if (v == 0) {
            m_count = 0;
            return;
        }
        m_limb[0] = v > 0 ? static_cast<uint64_t>(v) : 0 - static_cast<uint64_t>(v);
        m_count = v > 0 ? 1 : -1;
    }

    // *this = a + (positive ? +1 : -1) x |b|.
    void AddSigned(const BigInt& a, const uint64_t* b, int bSize, bool positive) {
        const bool aPositive = a.m_count >= 0;
        if (aPositive == positive) {
            const int n = AddMagnitudes(a.m_limb, a.Size(), b, bSize);
            m_count = aPositive ? n : -n;
        } else if (CompareMagnitudes(a.m_limb, a.Size(), b, bSize) >= 0) {
            const int n = SubtractMagnitudes(a.m_limb, a.Size(), b, bSize);
            m_count = aPositive ? n : -n;
        } else {
            const int n = SubtractMagnitudes(b, bSize, a.m_limb, a.Size());
            m_count = positive ? n : -n;
        }
    }

    static int CompareMagnitudes(const uint64_t* a, int aSize, const uint64_t* b, int bSize) {
        if (aSize != bSize)
            return aSize < bSize ? -1 : 1;
        for (int i = aSize - 1; i >= 0; --i)
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        return 0;
    }

    int AddMagnitudes(const uint64_t* a, int aSize, const uint64_t* b, int bSize) {
        if (aSize < bSize) {
            std::swap(a, b);
            std::swap(aSize, bSize);
        }
        unsigned long long carry = 0;
        for (int i = 0; i < bSize; ++i) {
            unsigned long long sum;
            const bool c1 = __builtin_uaddll_overflow(a[i], b[i], &sum);
            const bool c2 = __builtin_uaddll_overflow(sum, carry, &sum);
            m_limb[i] = sum;
            carry = c1 || c2;
        }
        for (int i = bSize; i < aSize; ++i) {
            unsigned long long sum;
            carry = __builtin_uaddll_overflow(a[i], carry, &sum);
            m_limb[i] = sum;
        }
        int n = aSize;
        if (carry && n < kLimbs)
            m_limb[n++] = carry;
        return n;
    }

    // |a| >= |b|.
    int SubtractMagnitudes(const uint64_t* a, int aSize, const uint64_t* b, int bSize) {
        unsigned long long borrow = 0;
        for (int i = 0; i < aSize; ++i) {
            unsigned long long diff;
            const bool b1 = __builtin_usubll_overflow(a[i], i < bSize ? b[i] : 0, &diff);
            const bool b2 = __builtin_usubll_overflow(diff, borrow, &diff);
            m_limb[i] = diff;
            borrow = b1 || b2;
        }
        int n = aSize;
        while (n > 0 && m_limb[n - 1] == 0)
            --n;
        return n;
    }

    void Multiply(const BigInt& a, const BigInt& b) {
        const int aSize = a.Size(), bSize = b.Size();
        if (aSize == 0 || bSize == 0) {
            m_count = 0;
            return;
        }
        // Limbs past the capacity are dropped, as the builder's own integer does.  Each row reads
        // only limbs the row before it wrote, so nothing needs clearing first.
        const int n = std::min(kLimbs, aSize + bSize);
        for (int i = 0; i < aSize; ++i) {
            unsigned __int128 carry = 0;
            const unsigned __int128 ai = a.m_limb[i];
            const int jEnd = std::min(bSize, n - i);
            for (int j = 0; j < jEnd; ++j) {
                const unsigned __int128 t = ai * b.m_limb[j] + (i > 0 ? m_limb[i + j] : 0) + carry;
                m_limb[i + j] = static_cast<uint64_t>(t);
                carry = t >> 64;
            }
            if (i + jEnd < n)
                m_limb[i + jEnd] = static_cast<uint64_t>(carry);
        }
        int used = n;
        while (used > 0 && m_limb[used - 1] == 0)
            --used;
        m_count = (a.m_count < 0) != (b.m_count < 0) ? -used : used;
    }

    uint64_t m_limb[kLimbs];
    int m_count = 0;
};

} // namespace zdVoronoiExact
