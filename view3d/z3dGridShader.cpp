#include "view3d/z3dGridShader.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kNoHeight = utFloatGrid::kNoHeight;

// The slope along one axis from the defined neighbours of `centre`: central where both exist,
// one-sided where one does, flat where none does.
inline double Slope(float before, float centre, float after, double cell) {
    const bool hasBefore = before != kNoHeight;
    const bool hasAfter = after != kNoHeight;
    if (hasBefore && hasAfter)
        return double(after - before) / (2.0 * cell);
    if (hasAfter)
        return double(after - centre) / cell;
    if (hasBefore)
        return double(centre - before) / cell;
    return 0.0;
}

} // namespace

bool z3dGridShader::NormalAt(const utFloatGrid& heights, const mcHeightGridFrame& frame, int i, int j,
                             geVector3& normal) {
    const int nx = heights.GetNX();
    const int ny = heights.GetNY();
    const float h = heights.At(i, j);
    if (h == kNoHeight)
        return false;
    const float left = i > 0 ? heights.At(i - 1, j) : kNoHeight;
    const float right = i + 1 < nx ? heights.At(i + 1, j) : kNoHeight;
    const float below = j > 0 ? heights.At(i, j - 1) : kNoHeight;
    const float above = j + 1 < ny ? heights.At(i, j + 1) : kNoHeight;
    const double dx = Slope(left, h, right, frame.cellX);
    const double dy = Slope(below, h, above, frame.cellY);
    const double len = std::sqrt(dx * dx + dy * dy + 1.0);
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
    if (i > 0 && i + 1 < nx && j > 0 && j + 1 < ny) {
        const float l = heights.At(i - 1, j), r = heights.At(i + 1, j);
        const float b = heights.At(i, j - 1), a = heights.At(i, j + 1);
        if (l != kNoHeight && r != kNoHeight && b != kNoHeight && a != kNoHeight) {
            const double dx = double(r - l) * halfInvCellX;
            const double dy = double(a - b) * halfInvCellY;
            const double inv = 1.0 / std::sqrt(dx * dx + dy * dy + 1.0);
            return light.Shade(-dx * inv, -dy * inv, inv);
        }
    }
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
    z3dGridShaderRowKernel(const z3dShadingModel& light, double halfInvCellX, double halfInvCellY,
                           const z3dDepthCue& cue, float originZ)
        : m_cued(cue.share > 0.0), m_cueTop(_mm_set1_ps(cue.top)), m_cueTopStored(_mm_set1_ps(cue.top - originZ)),
          m_originZ(_mm_set1_ps(originZ)), m_cueDepth(_mm_set1_pd(double(cue.depth))),
          m_cueShare(_mm_set1_pd(cue.share)), m_halfX(_mm_set1_pd(halfInvCellX)), m_halfY(_mm_set1_pd(halfInvCellY)),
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
        const __m128 none = _mm_set1_ps(kNoHeight);
        const __m128 h = Load2(row + i), l = Load2(row + i - 1), r = Load2(row + i + 1);
        const __m128 b = Load2(below + i), a = Load2(above + i);
        const __m128 missing = _mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(h, none), _mm_cmpeq_ps(l, none)),
                                         _mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(r, none), _mm_cmpeq_ps(b, none)),
                                                   _mm_cmpeq_ps(a, none)));
        if (_mm_movemask_ps(missing) & 3)
            return false;
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d dx = _mm_mul_pd(_mm_cvtps_pd(_mm_sub_ps(r, l)), m_halfX);
        const __m128d dy = _mm_mul_pd(_mm_cvtps_pd(_mm_sub_ps(a, b)), m_halfY);
        const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), one);
        const __m128d inv = _mm_div_pd(one, _mm_sqrt_pd(sum));
        const __m128d nx = _mm_mul_pd(_mm_xor_pd(dx, sign), inv);
        const __m128d ny = _mm_mul_pd(_mm_xor_pd(dy, sign), inv);
        const __m128d d = Dot(nx, ny, inv, m_lx, m_ly, m_lz);
        const __m128d lit = _mm_cmpgt_pd(d, _mm_setzero_pd());
        const __m128d diffuse = _mm_and_pd(lit, _mm_mul_pd(d, m_diffuse));
        __m128d base = _mm_andnot_pd(sign, Dot(nx, ny, inv, m_hx, m_hy, m_hz));
        __m128d power = one;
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
        __m128i word = _mm_or_si128(c0, _mm_or_si128(_mm_slli_epi32(c1, 8), _mm_slli_epi32(c2, 16)));
        if (m_cued)
            word = ApplyDepthCue(word, h);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), word);
        return true;
    }

    // Whether the cue's share lets the kernel darken exactly as ApplyDepthCue does.
    static bool HandlesCue(const z3dDepthCue& cue) { return cue.share <= 1.0; }

private:
    // z3dGridShader::ApplyDepthCue for both points of a pair at stored heights h.
    __m128i ApplyDepthCue(__m128i word, __m128 h) const {
        const __m128 below = _mm_sub_ps(m_cueTop, _mm_add_ps(h, m_originZ));
        const __m128i darkened =
            _mm_castps_si128(_mm_and_ps(_mm_cmplt_ps(h, m_cueTopStored), _mm_cmpgt_ps(below, _mm_setzero_ps())));
        const __m128d belowD = _mm_cvtps_pd(below);
        const __m128d full = _mm_cmpge_pd(belowD, m_cueDepth);
        const __m128d fraction =
            _mm_or_pd(_mm_and_pd(full, _mm_set1_pd(1.0)), _mm_andnot_pd(full, _mm_div_pd(belowD, m_cueDepth)));
        const __m128i keep = _mm_cvttpd_epi32(
            _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(m_cueShare, fraction)), _mm_set1_pd(256.0)));
        // keep (0..256) times each byte fits 16 bits: [k0 k0 k0 k0 k1 k1 k1 k1] against the bytes.
        const __m128i keep16 = _mm_packs_epi32(keep, keep);
        const __m128i pairs = _mm_unpacklo_epi16(keep16, keep16);
        const __m128i spread = _mm_unpacklo_epi32(pairs, pairs);
        const __m128i bytes = _mm_unpacklo_epi8(word, _mm_setzero_si128());
        const __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(bytes, spread), 8);
        const __m128i cued = _mm_and_si128(_mm_packus_epi16(scaled, scaled), _mm_set1_epi32(0x00FFFFFF));
        return _mm_or_si128(_mm_and_si128(darkened, cued), _mm_andnot_si128(darkened, word));
    }

    static __m128 Load2(const float* p) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    // (x ux + y uy) + z uz, as Shade sums it.
    static __m128d Dot(__m128d x, __m128d y, __m128d z, __m128d ux, __m128d uy, __m128d uz) {
        return _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, ux), _mm_mul_pd(y, uy)), _mm_mul_pd(z, uz));
    }
    // z3dShadingModel::ToChannel for both lanes, into the two low 32-bit lanes.
    static __m128i ToChannels(__m128d value) {
        const __m128d shifted = _mm_add_pd(value, _mm_set1_pd(1.5 * 68719476736.0));
        const __m128i low = _mm_shuffle_epi32(_mm_castpd_si128(shifted), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i channel = _mm_srai_epi32(low, 16);
        const __m128i cap = _mm_set1_epi32(z3dShadingModel::kMaxChannel);
        const __m128i over = _mm_cmpgt_epi32(channel, cap);
        return _mm_or_si128(_mm_and_si128(over, cap), _mm_andnot_si128(over, channel));
    }

    bool m_cued;
    __m128 m_cueTop, m_cueTopStored, m_originZ;
    __m128d m_cueDepth, m_cueShare;
    __m128d m_halfX, m_halfY, m_lx, m_ly, m_lz, m_hx, m_hy, m_hz;
    __m128d m_diffuse, m_specular, m_intensity, m_ambient, m_c0, m_c1, m_c2;
    int m_shininess;
};
#endif

} // namespace

void z3dGridShader::ShadeRows(const utFloatGrid& heights, const mcHeightGridFrame& frame,
                              const z3dShadingModel& light, int firstRow, int endRow, uint32_t* colours,
                              const z3dDepthCue& cue) {
    const bool cued = cue.share > 0.0;
    const float cueTop = cue.top - frame.originZ; // compared with stored heights
    const int nx = heights.GetNX();
    const int ny = heights.GetNY();
    const float* z = heights.Heights();
    const double halfInvCellX = 0.5 / frame.cellX;
    const double halfInvCellY = 0.5 / frame.cellY;
#if defined(__SSE2__)
    const bool useKernel = light.GetShininess() >= 0 && light.GetShininess() <= kKernelMaxShininess &&
                           z3dGridShaderRowKernel::HandlesCue(cue);
    const z3dGridShaderRowKernel kernel(light, halfInvCellX, halfInvCellY, cue, frame.originZ);
#endif
    for (int j = firstRow; j < endRow; ++j) {
        const float* row = z + size_t(j) * size_t(nx);
        uint32_t* out = colours + size_t(j) * size_t(nx);
        int i = 0;
#if defined(__SSE2__)
        if (useKernel && j > 0 && j + 1 < ny) {
            const float* below = row - nx;
            const float* above = row + nx;
            if (nx > 0)
                out[0] = row[0] == kNoHeight
                             ? 0
                             : z3dGridShaderShadePoint(heights, frame, light, 0, j, halfInvCellX, halfInvCellY);
            if (cued && nx > 0 && row[0] != kNoHeight && row[0] < cueTop)
                out[0] = ApplyDepthCue(out[0], row[0] + frame.originZ, cue);
            for (i = 1; i + 2 < nx; i += 2) {
                if (kernel.ShadePair(row, below, above, i, out))
                    continue;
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
        for (; i < nx; ++i) {
            const float h = row[i];
            if (h == kNoHeight) {
                out[i] = 0;
                continue;
            }
            out[i] = z3dGridShaderShadePoint(heights, frame, light, i, j, halfInvCellX, halfInvCellY);
            if (cued && h < cueTop)
                out[i] = ApplyDepthCue(out[i], h + frame.originZ, cue);
        }
    }
}

bool z3dGridShader::ShadeGrid(const utFloatGrid& heights, const mcHeightGridFrame& frame,
                              const z3dShadingModel& light, std::vector<uint32_t>& colours, const z3dDepthCue& cue) {
    if (!heights.IsAllocated()) {
        colours.clear();
        return false;
    }
    colours.resize(size_t(heights.GetCellCount())); // every entry is written below
    ShadeRows(heights, frame, light, 0, heights.GetNY(), colours.data(), cue);
    return true;
}
