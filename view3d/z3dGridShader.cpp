/*
 * Computes one lit colour word per grid cell from the slopes between neighbouring heights.
 * ShadeGrid sizes the buffer and ShadeRows fills it: inner points go through two-wide or four-wide
 * vector kernels where available, while edges, leftovers and cells beside holes take the scalar
 * path. The kernels repeat the scalar arithmetic in the same order, so a change to the lighting or
 * the depth cue has to be made in each path alike. The cue is applied last, to the finished word,
 * and a cell without height gets colour 0.
 */
#include "view3d/z3dGridShader.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// Needs only an x86 target, not a build with AVX switched on: the four-wide functions carry their
// own target attribute, and z3dGridShaderHasAvx decides at run time whether they are called.
#define Z3D_GRID_SHADER_AVX 1
#include <immintrin.h>
#endif

namespace {

constexpr float kNoHeight = utFloatGrid::kNoHeight;

// The slope along one axis from the defined neighbours of `centre`: central where both exist,
// one-sided where one does, flat where none does.
inline double Slope(float before, float centre, float after, double cell) {
    const bool hasBefore = before != kNoHeight;
    const bool hasAfter = after != kNoHeight;
    // The central difference spans two cells: heights 2 and 5 with cell 0.5 give 3 / 1.0 = 3. The
    // one-sided cases below span one cell, so 4 to 5 gives 1 / 0.5 = 2.
    if (hasBefore && hasAfter)
        return double(after - before) / (2.0 * cell);
    if (hasAfter)
        return double(after - centre) / cell;
    if (hasBefore)
        return double(centre - before) / cell;
    return 0.0;
}

} // namespace

// Leaves the normal untouched and returns false for a cell without height. The cell itself must
// lie inside the grid; only its neighbours are range-checked.
bool z3dGridShader::NormalAt(const utFloatGrid& heights, const mcHeightGridFrame& frame, int i, int j,
                             geVector3& normal) {
    const int nx = heights.GetNX();
    const int ny = heights.GetNY();
    const float h = heights.At(i, j);
    if (h == kNoHeight)
        return false;
    // A neighbour outside the grid counts as a missing height, so border cells get one-sided
    // slopes through the same code as cells beside holes.
    const float left = i > 0 ? heights.At(i - 1, j) : kNoHeight;
    const float right = i + 1 < nx ? heights.At(i + 1, j) : kNoHeight;
    const float below = j > 0 ? heights.At(i, j - 1) : kNoHeight;
    const float above = j + 1 < ny ? heights.At(i, j + 1) : kNoHeight;
    const double dx = Slope(left, h, right, frame.cellX);
    const double dy = Slope(below, h, above, frame.cellY);
    const double len = std::sqrt(dx * dx + dy * dy + 1.0);
    // The normal of z = f(x, y) is (-dx, -dy, 1) scaled to length 1, so its z is positive. With dx
    // 0.75 and dy 0 the length is 1.25 and the normal (-0.6, 0, 0.8).
    normal.Set(-dx / len, -dy / len, 1.0 / len);
    return true;
}

namespace {

// One point lit exactly as the whole grid is: central differences scaled by the half inverse cell
// where all four neighbours have a height, the one-sided slopes of NormalAt otherwise.
inline uint32_t z3dGridShaderShadePoint(const utFloatGrid& heights, const mcHeightGridFrame& frame,
                                        const z3dShadingModel& light, int i, int j, double halfInvCellX,
                                        double halfInvCellY) {
    const int nx = heights.GetNX();
    const int ny = heights.GetNY();
    // The range test has to come before the four neighbour reads; border cells go straight to
    // NormalAt.
    if (i > 0 && i + 1 < nx && j > 0 && j + 1 < ny) {
        const float l = heights.At(i - 1, j), r = heights.At(i + 1, j);
        const float b = heights.At(i, j - 1), a = heights.At(i, j + 1);
        if (l != kNoHeight && r != kNoHeight && b != kNoHeight && a != kNoHeight) {
            const double dx = double(r - l) * halfInvCellX;
            const double dy = double(a - b) * halfInvCellY;
            // Multiplies by the inverse length, where NormalAt divides, because the kernels do so
            // and the last bit of the result could otherwise differ.
            const double inv = 1.0 / std::sqrt(dx * dx + dy * dy + 1.0);
            return light.Shade(-dx * inv, -dy * inv, inv);
        }
    }
    // The result of NormalAt is not looked at, so callers must have skipped cells without height;
    // for those n would not be set.
    geVector3 n;
    z3dGridShader::NormalAt(heights, frame, i, j, n);
    return light.Shade(n.x, n.y, n.z);
}

// Shininess up to this is raised by squaring in Shade; the kernel repeats exactly those steps.
constexpr int kKernelMaxShininess = 64;

#if defined(__SSE2__)
// Lights the inner points [first, end) of row j two at a time, without branches per point:
// the same double operations in the same order as Shade, so every byte matches it.  A pair with
// a missing height among its points or neighbours goes through the point-wise path.
class z3dGridShaderRowKernel {
public:
    // Spreads each term of the light and the cue over the vector lanes once, so that ShadePair
    // does no set-up per pair. The half vector is one value for the whole grid, like the light
    // direction.
    z3dGridShaderRowKernel(const z3dShadingModel& light, double halfInvCellX, double halfInvCellY,
                           const z3dDepthCue& cue, float originZ)
        : m_cued(cue.share > 0.0), m_cueTop(_mm_set1_ps(cue.top)),
          m_cueTopStored(_mm_set1_ps(cue.top - originZ)), m_originZ(_mm_set1_ps(originZ)),
          m_cueDepth(_mm_set1_pd(double(cue.depth))), m_cueShare(_mm_set1_pd(cue.share)),
          m_halfX(_mm_set1_pd(halfInvCellX)), m_halfY(_mm_set1_pd(halfInvCellY)),
          m_lx(_mm_set1_pd(light.GetLightDirection().x)), m_ly(_mm_set1_pd(light.GetLightDirection().y)),
          m_lz(_mm_set1_pd(light.GetLightDirection().z)), m_hx(_mm_set1_pd(light.GetHalfVector().x)),
          m_hy(_mm_set1_pd(light.GetHalfVector().y)), m_hz(_mm_set1_pd(light.GetHalfVector().z)),
          m_diffuse(_mm_set1_pd(light.GetDiffuse())), m_specular(_mm_set1_pd(light.GetSpecular())),
          m_intensity(_mm_set1_pd(double(light.GetWholeSpecularIntensity()))),
          m_ambient(_mm_set1_pd(light.GetAmbient())), m_c0(_mm_set1_pd(double(light.GetChannel(0)))),
          m_c1(_mm_set1_pd(double(light.GetChannel(1)))), m_c2(_mm_set1_pd(double(light.GetChannel(2)))),
          m_shininess(light.GetShininess()) {}

    // True when the pair at i is shaded; false when one of its heights is missing.
    bool ShadePair(const float* row, const float* below, const float* above, int i, uint32_t* out) const {
        // Reads row[i - 1] to row[i + 2] and both points in the rows below and above, so i must be
        // at least 1, i + 2 less than nx, and j an inner row. Nothing is written when it returns
        // false.
        const __m128 none = _mm_set1_ps(kNoHeight);
        const __m128 h = Load2(row + i), l = Load2(row + i - 1), r = Load2(row + i + 1);
        const __m128 b = Load2(below + i), a = Load2(above + i);
        const __m128 missing = _mm_or_ps(
            _mm_or_ps(_mm_cmpeq_ps(h, none), _mm_cmpeq_ps(l, none)),
            _mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(r, none), _mm_cmpeq_ps(b, none)), _mm_cmpeq_ps(a, none)));
        // Only the two low lanes hold points; the mask 3 ignores the zero-filled upper ones.
        if (_mm_movemask_ps(missing) & 3)
            return false;
        const __m128d one = _mm_set1_pd(1.0);
        // Negative zero has just the sign bit set: xor with it negates, and andnot with it gives
        // the absolute value.
        const __m128d sign = _mm_set1_pd(-0.0);
        // The subtraction is done in float and widened afterwards, as in the scalar path; widening
        // first would round differently.
        const __m128d dx = _mm_mul_pd(_mm_cvtps_pd(_mm_sub_ps(r, l)), m_halfX);
        const __m128d dy = _mm_mul_pd(_mm_cvtps_pd(_mm_sub_ps(a, b)), m_halfY);
        const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), one);
        const __m128d inv = _mm_div_pd(one, _mm_sqrt_pd(sum));
        const __m128d nx = _mm_mul_pd(_mm_xor_pd(dx, sign), inv);
        const __m128d ny = _mm_mul_pd(_mm_xor_pd(dy, sign), inv);
        const __m128d d = Dot(nx, ny, inv, m_lx, m_ly, m_lz);
        // Where the light is behind the surface the mask clears both diffuse and specular, leaving
        // the ambient share.
        const __m128d lit = _mm_cmpgt_pd(d, _mm_setzero_pd());
        const __m128d diffuse = _mm_and_pd(lit, _mm_mul_pd(d, m_diffuse));
        __m128d base = _mm_andnot_pd(sign, Dot(nx, ny, inv, m_hx, m_hy, m_hz));
        __m128d power = one;
        // Raises base to the shininess by repeated squaring: 7 is binary 111, so power collects
        // base, base^2 and base^4, which is base^7. The loop count is the same for both lanes, so
        // no branch depends on a point.
        for (int e = m_shininess; e > 0; e >>= 1) {
            if (e & 1)
                power = _mm_mul_pd(power, base);
            base = _mm_mul_pd(base, base);
        }
        const __m128d specular = _mm_and_pd(lit, _mm_mul_pd(_mm_mul_pd(power, m_specular), m_intensity));
        const __m128d brightness = _mm_add_pd(m_ambient, diffuse);
        const __m128i c0 = ToChannels(_mm_add_pd(specular, _mm_mul_pd(brightness, m_c0)));
        const __m128i c1 = ToChannels(_mm_add_pd(specular, _mm_mul_pd(brightness, m_c1)));
        const __m128i c2 = ToChannels(_mm_add_pd(specular, _mm_mul_pd(brightness, m_c2)));
        // Channel 0 lands in the low byte and the top byte stays 0: channels 0x40, 0x80 and 0xC0
        // give 0x00C08040.
        __m128i word = _mm_or_si128(c0, _mm_or_si128(_mm_slli_epi32(c1, 8), _mm_slli_epi32(c2, 16)));
        if (m_cued)
            word = ApplyDepthCue(word, h);
        // Stores exactly 64 bits, the words of points i and i + 1, so the next cell is not
        // touched.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), word);
        return true;
    }

    // Whether the cue's share lets the kernel darken exactly as ApplyDepthCue does.
    static bool HandlesCue(const z3dDepthCue& cue) { return cue.share <= 1.0; }

private:
    // z3dGridShader::ApplyDepthCue for both points of a pair at stored heights h.
    __m128i ApplyDepthCue(__m128i word, __m128 h) const {
        // Depth below the top in world Z. The height is offset first and then subtracted, matching
        // the scalar call, which passes h + originZ.
        const __m128 below = _mm_sub_ps(m_cueTop, _mm_add_ps(h, m_originZ));
        // Both tests are needed to match the scalar path: ShadeRows compares stored heights, and
        // the depth is checked again in world Z. Rounding can make the two disagree close to the
        // top.
        const __m128i darkened = _mm_castps_si128(
            _mm_and_ps(_mm_cmplt_ps(h, m_cueTopStored), _mm_cmpgt_ps(below, _mm_setzero_ps())));
        const __m128d belowD = _mm_cvtps_pd(below);
        // At or beyond the full depth the fraction is held at 1; the quotient is computed for both
        // lanes but masked out there.
        const __m128d full = _mm_cmpge_pd(belowD, m_cueDepth);
        const __m128d fraction = _mm_or_pd(_mm_and_pd(full, _mm_set1_pd(1.0)),
                                           _mm_andnot_pd(full, _mm_div_pd(belowD, m_cueDepth)));
        // The kept share in 256ths, truncated: share 0.35 at half depth gives 0.825 * 256 = 211,
        // and a byte of 200 becomes 200 * 211 >> 8 = 164. HandlesCue limits the share to 1, which
        // keeps this from going negative.
        const __m128i keep = _mm_cvttpd_epi32(
            _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(m_cueShare, fraction)), _mm_set1_pd(256.0)));
        // keep (0..256) times each byte fits 16 bits: [k0 k0 k0 k0 k1 k1 k1 k1] against the bytes.
        const __m128i keep16 = _mm_packs_epi32(keep, keep);
        const __m128i pairs = _mm_unpacklo_epi16(keep16, keep16);
        const __m128i spread = _mm_unpacklo_epi32(pairs, pairs);
        const __m128i bytes = _mm_unpacklo_epi8(word, _mm_setzero_si128());
        // The largest product, 255 * 256 = 65280, uses the top bit of 16, so the shift has to be
        // the logical one.
        const __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(bytes, spread), 8);
        const __m128i cued = _mm_and_si128(_mm_packus_epi16(scaled, scaled), _mm_set1_epi32(0x00FFFFFF));
        // Takes the darkened word in lanes below the top and the unchanged word elsewhere.
        return _mm_or_si128(_mm_and_si128(darkened, cued), _mm_andnot_si128(darkened, word));
    }

    static __m128 Load2(const float* p) {
        // Loads 8 bytes without any alignment demand and never reads past the second float; the
        // integer load leaves the bits as they are.
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    // (x ux + y uy) + z uz, as Shade sums it.
    static __m128d Dot(__m128d x, __m128d y, __m128d z, __m128d ux, __m128d uy, __m128d uz) {
        return _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, ux), _mm_mul_pd(y, uy)), _mm_mul_pd(z, uz));
    }
    // z3dShadingModel::ToChannel for both lanes, into the two low 32-bit lanes.
    static __m128i ToChannels(__m128d value) {
        // Adding 1.5 * 2^36 makes the last mantissa bit worth 2^-16, so the low 32 bits of the
        // double hold the value in 16.16 fixed point. A value of 100.5 leaves 0x00648000 there,
        // and the shift by 16 yields 100.
        const __m128d shifted = _mm_add_pd(value, _mm_set1_pd(1.5 * 68719476736.0));
        // Picks the low 32 bits of each double; the high halves hold sign, exponent and upper
        // mantissa.
        const __m128i low = _mm_shuffle_epi32(_mm_castpd_si128(shifted), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i channel = _mm_srai_epi32(low, 16);
        const __m128i cap = _mm_set1_epi32(z3dShadingModel::kMaxChannel);
        // SSE2 has no minimum for 32-bit integers, so the cap is applied by compare and select.
        const __m128i over = _mm_cmpgt_epi32(channel, cap);
        return _mm_or_si128(_mm_and_si128(over, cap), _mm_andnot_si128(over, channel));
    }

    bool m_cued;
    // The top is kept twice: in world Z for the depth, and relative to originZ for the comparison
    // with stored heights.
    __m128 m_cueTop, m_cueTopStored, m_originZ;
    __m128d m_cueDepth, m_cueShare;
    __m128d m_halfX, m_halfY, m_lx, m_ly, m_lz, m_hx, m_hy, m_hz;
    __m128d m_diffuse, m_specular, m_intensity, m_ambient, m_c0, m_c1, m_c2;
    int m_shininess;
};
#endif

#if defined(Z3D_GRID_SHADER_AVX)

// The terms of one frame's light and cue for the four-wide kernel, as plain numbers (the kernel
// broadcasts them itself, so that code outside it needs no AVX).
struct z3dGridShaderQuadTerms {
    // ShadeRows fills this struct by position, so the order of the fields must follow its
    // initialiser list.
    double halfX, halfY, lx, ly, lz, hx, hy, hz, diffuse, specular, intensity, ambient, c0, c1, c2;
    int shininess;
    bool cued;
    float cueTop, cueTopStored, originZ;
    double cueDepth, cueShare;
};

bool z3dGridShaderHasAvx() {
    // The processor is asked once; later calls read the stored answer.
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

// ToChannel for four lanes, into four 32-bit lanes.
__attribute__((target("avx"))) inline __m128i z3dGridShaderToChannels4(__m256d value) {
    const __m256d shifted = _mm256_add_pd(value, _mm256_set1_pd(1.5 * 68719476736.0));
    // AVX alone has no 256-bit integer operations, so the sum is split into halves and the rest is
    // done on 128 bits.
    const __m128 lo = _mm_castpd_ps(_mm256_castpd256_pd128(shifted));
    const __m128 hi = _mm_castpd_ps(_mm256_extractf128_pd(shifted, 1));
    const __m128i low = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i channel = _mm_srai_epi32(low, 16);
    const __m128i cap = _mm_set1_epi32(z3dShadingModel::kMaxChannel);
    const __m128i over = _mm_cmpgt_epi32(channel, cap);
    return _mm_or_si128(_mm_and_si128(over, cap), _mm_andnot_si128(over, channel));
}

// (x ux + y uy) + z uz, as Shade sums it.
__attribute__((target("avx"))) inline __m256d z3dGridShaderDot4(__m256d x, __m256d y, __m256d z, __m256d ux,
                                                                __m256d uy, __m256d uz) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, ux), _mm256_mul_pd(y, uy)), _mm256_mul_pd(z, uz));
}

// The pair kernel's steps four points at a time on 256-bit doubles, with the same operations in
// the same order (no fused multiply-add).  Shades the quads starting at first, first + 4, ...
// while they end before `end`, and returns where it stopped: at a quad with a missing height
// among its points or neighbours, or at the first point past the last whole quad.
__attribute__((target("avx"))) int z3dGridShaderShadeQuads(const z3dGridShaderQuadTerms& t, const float* row,
                                                           const float* below, const float* above, int first,
                                                           int end, uint32_t* out) {
    // Reads up to row[i + 4], so `end` may be at most nx - 1 and `first` at least 1, and the rows
    // below and above must exist.
    const __m128 none = _mm_set1_ps(kNoHeight);
    const __m256d one = _mm256_set1_pd(1.0), sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
    const __m256d halfX = _mm256_set1_pd(t.halfX), halfY = _mm256_set1_pd(t.halfY);
    const __m256d lx = _mm256_set1_pd(t.lx), ly = _mm256_set1_pd(t.ly), lz = _mm256_set1_pd(t.lz);
    const __m256d hx = _mm256_set1_pd(t.hx), hy = _mm256_set1_pd(t.hy), hz = _mm256_set1_pd(t.hz);
    const __m256d kd = _mm256_set1_pd(t.diffuse), ks = _mm256_set1_pd(t.specular);
    const __m256d intensity = _mm256_set1_pd(t.intensity), ambient = _mm256_set1_pd(t.ambient);
    const __m256d c0 = _mm256_set1_pd(t.c0), c1 = _mm256_set1_pd(t.c1), c2 = _mm256_set1_pd(t.c2);
    const __m128 cueTop = _mm_set1_ps(t.cueTop), cueTopStored = _mm_set1_ps(t.cueTopStored);
    const __m128 originZ = _mm_set1_ps(t.originZ);
    const __m256d cueDepth = _mm256_set1_pd(t.cueDepth), cueShare = _mm256_set1_pd(t.cueShare);
    // Flat tops, floors and constant slopes repeat their height differences: the last quad's
    // colours are reused when all four differences match (a NaN start never matches).
    __m128 lastRise = _mm_set1_ps(std::numeric_limits<float>::quiet_NaN()), lastClimb = lastRise;
    // Holds the colours before the depth cue. Equal slopes can lie at different heights, so the
    // cue must be worked out anew for each quad.
    __m128i lastWord = _mm_setzero_si128();
    int i = first;
    // With first 1 and end 11, quads start at 1 and 5 and the function returns 9, leaving two
    // points to the pair kernel.
    for (; i + 4 <= end; i += 4) {
        const __m128 h = _mm_loadu_ps(row + i), l = _mm_loadu_ps(row + i - 1), r = _mm_loadu_ps(row + i + 1);
        const __m128 b = _mm_loadu_ps(below + i), a = _mm_loadu_ps(above + i);
        const __m128 missing = _mm_or_ps(
            _mm_or_ps(_mm_cmpeq_ps(h, none), _mm_cmpeq_ps(l, none)),
            _mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(r, none), _mm_cmpeq_ps(b, none)), _mm_cmpeq_ps(a, none)));
        // Stops instead of skipping, so that the caller shades the quad with the hole by pairs or
        // single points and then calls again.
        if (_mm_movemask_ps(missing))
            break;
        const __m128 rise = _mm_sub_ps(r, l), climb = _mm_sub_ps(a, b);
        // The match is lane by lane, because each lane of lastWord belongs to that lane's slopes.
        // Any mismatch recomputes the whole quad.
        if (_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(rise, lastRise), _mm_cmpeq_ps(climb, lastClimb))) !=
            0xF) {
            const __m256d dx = _mm256_mul_pd(_mm256_cvtps_pd(rise), halfX);
            const __m256d dy = _mm256_mul_pd(_mm256_cvtps_pd(climb), halfY);
            const __m256d sum =
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), one);
            const __m256d inv = _mm256_div_pd(one, _mm256_sqrt_pd(sum));
            const __m256d nx = _mm256_mul_pd(_mm256_xor_pd(dx, sign), inv);
            const __m256d ny = _mm256_mul_pd(_mm256_xor_pd(dy, sign), inv);
            const __m256d d = z3dGridShaderDot4(nx, ny, inv, lx, ly, lz);
            const __m256d lit = _mm256_cmp_pd(d, zero, _CMP_GT_OQ);
            const __m256d diffuse = _mm256_and_pd(lit, _mm256_mul_pd(d, kd));
            __m256d base = _mm256_andnot_pd(sign, z3dGridShaderDot4(nx, ny, inv, hx, hy, hz));
            __m256d power = one;
            for (int e = t.shininess; e > 0; e >>= 1) {
                if (e & 1)
                    power = _mm256_mul_pd(power, base);
                base = _mm256_mul_pd(base, base);
            }
            const __m256d specular = _mm256_and_pd(lit, _mm256_mul_pd(_mm256_mul_pd(power, ks), intensity));
            const __m256d brightness = _mm256_add_pd(ambient, diffuse);
            const __m128i r0 =
                z3dGridShaderToChannels4(_mm256_add_pd(specular, _mm256_mul_pd(brightness, c0)));
            const __m128i r1 =
                z3dGridShaderToChannels4(_mm256_add_pd(specular, _mm256_mul_pd(brightness, c1)));
            const __m128i r2 =
                z3dGridShaderToChannels4(_mm256_add_pd(specular, _mm256_mul_pd(brightness, c2)));
            lastWord = _mm_or_si128(r0, _mm_or_si128(_mm_slli_epi32(r1, 8), _mm_slli_epi32(r2, 16)));
            lastRise = rise;
            lastClimb = climb;
        }
        __m128i word = lastWord;
        const __m128 underTop = _mm_cmplt_ps(h, cueTopStored);
        // Quads lying wholly at or above the top skip the cue; in mixed quads the mask below
        // protects the lanes that must not darken.
        if (t.cued && _mm_movemask_ps(underTop)) {
            const __m128 depthBelow = _mm_sub_ps(cueTop, _mm_add_ps(h, originZ));
            const __m128i darkened =
                _mm_castps_si128(_mm_and_ps(underTop, _mm_cmpgt_ps(depthBelow, _mm_setzero_ps())));
            const __m256d belowD = _mm256_cvtps_pd(depthBelow);
            const __m256d full = _mm256_cmp_pd(belowD, cueDepth, _CMP_GE_OQ);
            const __m256d fraction = _mm256_or_pd(_mm256_and_pd(full, one),
                                                  _mm256_andnot_pd(full, _mm256_div_pd(belowD, cueDepth)));
            const __m128i keep = _mm256_cvttpd_epi32(
                _mm256_mul_pd(_mm256_sub_pd(one, _mm256_mul_pd(cueShare, fraction)), _mm256_set1_pd(256.0)));
            // The four factors become 16-bit and are doubled to k0 k0 k1 k1 k2 k2 k3 k3. Unpacking
            // pairs again gives four copies each: low half for points 0 and 1, high half for
            // points 2 and 3, in step with bytesLo and bytesHi.
            const __m128i keep16 = _mm_packs_epi32(keep, keep);
            const __m128i pairs = _mm_unpacklo_epi16(keep16, keep16);
            const __m128i bytesLo = _mm_unpacklo_epi8(word, _mm_setzero_si128());
            const __m128i bytesHi = _mm_unpackhi_epi8(word, _mm_setzero_si128());
            const __m128i scaledLo =
                _mm_srli_epi16(_mm_mullo_epi16(bytesLo, _mm_unpacklo_epi32(pairs, pairs)), 8);
            const __m128i scaledHi =
                _mm_srli_epi16(_mm_mullo_epi16(bytesHi, _mm_unpackhi_epi32(pairs, pairs)), 8);
            const __m128i cued =
                _mm_and_si128(_mm_packus_epi16(scaledLo, scaledHi), _mm_set1_epi32(0x00FFFFFF));
            word = _mm_or_si128(_mm_and_si128(darkened, cued), _mm_andnot_si128(darkened, word));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), word);
    }
    // Can equal `first`, when the first quad already has a hole or does not fit; the caller must
    // then make progress itself.
    return i;
}
#endif

} // namespace

// Writes the rows from firstRow up to but not including endRow. `colours` points to row 0 of the
// whole grid, not to firstRow, and heights just outside the range are still read as neighbours, so
// the result does not depend on how the rows are split into calls.
void z3dGridShader::ShadeRows(const utFloatGrid& heights, const mcHeightGridFrame& frame,
                              const z3dShadingModel& light, int firstRow, int endRow, uint32_t* colours,
                              const z3dDepthCue& cue) {
    const bool cued = cue.share > 0.0;
    const float cueTop = cue.top - frame.originZ; // compared with stored heights
    const int nx = heights.GetNX();
    const int ny = heights.GetNY();
    const float* z = heights.Heights();
    // The factor 1 / (2 * cell), worked out once: a cell of 0.25 gives 2, so a height difference
    // of 0.1 across two cells is a slope of 0.2.
    const double halfInvCellX = 0.5 / frame.cellX;
    const double halfInvCellY = 0.5 / frame.cellY;
#if defined(__SSE2__)
    // The kernels repeat the squaring loop only for shininess 0 to 64 and need a cue share of at
    // most 1; otherwise the scalar loop shades the full rows.
    const bool useKernel = light.GetShininess() >= 0 && light.GetShininess() <= kKernelMaxShininess &&
                           z3dGridShaderRowKernel::HandlesCue(cue);
    const z3dGridShaderRowKernel kernel(light, halfInvCellX, halfInvCellY, cue, frame.originZ);
#endif
#if defined(Z3D_GRID_SHADER_AVX)
    const bool useQuads = useKernel && z3dGridShaderHasAvx();
    // The values are given in the order of the struct's fields; swapping two doubles here would
    // compile and light the grid wrongly.
    const z3dGridShaderQuadTerms quadTerms{halfInvCellX,
                                           halfInvCellY,
                                           light.GetLightDirection().x,
                                           light.GetLightDirection().y,
                                           light.GetLightDirection().z,
                                           light.GetHalfVector().x,
                                           light.GetHalfVector().y,
                                           light.GetHalfVector().z,
                                           light.GetDiffuse(),
                                           light.GetSpecular(),
                                           double(light.GetWholeSpecularIntensity()),
                                           light.GetAmbient(),
                                           double(light.GetChannel(0)),
                                           double(light.GetChannel(1)),
                                           double(light.GetChannel(2)),
                                           light.GetShininess(),
                                           cued,
                                           cue.top,
                                           cueTop,
                                           frame.originZ,
                                           double(cue.depth),
                                           cue.share};
#endif
    for (int j = firstRow; j < endRow; ++j) {
        const float* row = z + size_t(j) * size_t(nx);
        uint32_t* out = colours + size_t(j) * size_t(nx);
        int i = 0;
#if defined(__SSE2__)
        // The first and last rows lack a row on one side, so they skip the kernels and i stays 0
        // for the scalar loop.
        if (useKernel && j > 0 && j + 1 < ny) {
            const float* below = row - nx;
            const float* above = row + nx;
            // Column 0 has no left neighbour, which the kernels would read, so it is shaded on its
            // own before the pairs start at 1.
            if (nx > 0)
                out[0] = row[0] == kNoHeight ? 0
                                             : z3dGridShaderShadePoint(heights, frame, light, 0, j,
                                                                       halfInvCellX, halfInvCellY);
            if (cued && nx > 0 && row[0] != kNoHeight && row[0] < cueTop)
                out[0] = ApplyDepthCue(out[0], row[0] + frame.originZ, cue);
            // A pair needs its right neighbour at i + 2. With nx 6 the pairs are 1-2 and 3-4 and
            // column 5 is left over; with nx 7 columns 5 and 6 are.
            for (i = 1; i + 2 < nx; i += 2) {
#if defined(Z3D_GRID_SHADER_AVX)
                // Whole quads first; a quad with a missing height falls through to its pairs.
                if (useQuads && i + 4 < nx) {
                    i = z3dGridShaderShadeQuads(quadTerms, row, below, above, i, nx - 1, out);
                    // The quads may end too close to the border for another pair; leaving the loop
                    // here keeps i for the scalar loop to finish the row.
                    if (i + 2 >= nx)
                        break;
                }
#endif
                if (kernel.ShadePair(row, below, above, i, out))
                    continue;
                // A pair turned down by the kernel is shaded point by point: holes get 0 and their
                // neighbours one-sided slopes. The step of 2 then moves past it, and quads are
                // tried again.
                for (int k = i; k < i + 2; ++k) {
                    const float h = row[k];
                    if (h == kNoHeight) {
                        out[k] = 0;
                        continue;
                    }
                    out[k] = z3dGridShaderShadePoint(heights, frame, light, k, j, halfInvCellX, halfInvCellY);
                    if (cued && h < cueTop)
                        out[k] = ApplyDepthCue(out[k], h + frame.originZ, cue);
                }
            }
        }
#endif
        // Finishes the row from wherever the kernels stopped, or shades all of it when they were
        // not used.
        for (; i < nx; ++i) {
            const float h = row[i];
            if (h == kNoHeight) {
                out[i] = 0;
                continue;
            }
            out[i] = z3dGridShaderShadePoint(heights, frame, light, i, j, halfInvCellX, halfInvCellY);
            // The test compares stored heights, while ApplyDepthCue is given world Z, hence the
            // added originZ.
            if (cued && h < cueTop)
                out[i] = ApplyDepthCue(out[i], h + frame.originZ, cue);
        }
    }
}

// Without allocated heights the colours are emptied, so no earlier picture stays behind, and the
// result is false. Otherwise the buffer ends up with one word per cell, row 0 first.
bool z3dGridShader::ShadeGrid(const utFloatGrid& heights, const mcHeightGridFrame& frame,
                              const z3dShadingModel& light, std::vector<uint32_t>& colours,
                              const z3dDepthCue& cue) {
    if (!heights.IsAllocated()) {
        colours.clear();
        return false;
    }
    colours.resize(size_t(heights.GetCellCount())); // every entry is written below
    ShadeRows(heights, frame, light, 0, heights.GetNY(), colours.data(), cue);
    return true;
}
