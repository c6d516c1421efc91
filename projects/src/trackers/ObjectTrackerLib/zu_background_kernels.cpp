/*
 * Runs the background model's per-pixel loops over rows of distribution records: learning one
 * channel of an interleaved frame, and turning a grey frame into foreground likelihoods with an
 * optional mask and an optional thresholded copy. The plain loops handle one record at a time and
 * also finish the last n % 4 pixels of the vector form. The vector form loads four consecutive
 * 32-byte records, transposes them into one vector per field, and first tries a cheap test that
 * all four pixels fit before computing any score. Only the small helper layer differs between SSE2
 * and NEON; compare4 and zu_compare_grey are shared and rely on the record layout the
 * static_asserts pin down.
 */
#include "zu_background_kernels.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZU_KERNELS_SSE2 1
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#define ZU_KERNELS_NEON 1
#endif

namespace {

// The size_t cast keeps i * channels from wrapping in 32 bits on large 4-channel frames.
inline uint8_t channelByte(const uint8_t* frame, uint32_t channels, uint32_t channel, uint32_t i)
{
    return frame[static_cast<size_t>(i) * channels + channel];
}

// The mask is read for every pixel in begin..end, so it must be non-null and cover that range.
void learnPlain(zu_distribution* __restrict d, const uint8_t* __restrict frame, uint32_t channels, uint32_t channel,
                const uint8_t* __restrict mask, uint32_t begin, uint32_t end)
{
    for (uint32_t i = begin; i < end; ++i) {
        if (mask[i] != 0)
            zu_distribution_learn(&d[i], channelByte(frame, channels, channel, i));
    }
}

// Worked case: a score of 200 gives an output of 55; with cut 50 the foreground byte is 255, with
// cut 56 it is 0. A masked pixel outputs 0, which still counts as at least a cut of 0.
uint32_t comparePlain(const zu_distribution* __restrict a, const uint8_t* __restrict frame,
                      const uint8_t* __restrict mask, uint8_t* __restrict out, uint8_t* __restrict foreground,
                      uint32_t cut, uint32_t begin, uint32_t end)
{
    uint32_t counted = 0;
    for (uint32_t i = begin; i < end; ++i) {
        const uint8_t o = static_cast<uint8_t>(255u - zu_distribution_score(&a[i], frame[i]));
        const uint8_t kept = (mask == nullptr || mask[i] != 0) ? o : 0;
        out[i] = kept;
        counted += kept != 0;
        if (foreground != nullptr)
            foreground[i] = kept >= cut ? 255 : 0;
    }
    return counted;
}

// ---- the vector form: four records per step ----

#if defined(ZU_KERNELS_SSE2)

using Vec = __m128i;

inline Vec splat(int32_t v) { return _mm_set1_epi32(v); }
inline Vec add(Vec a, Vec b) { return _mm_add_epi32(a, b); }
inline Vec sub(Vec a, Vec b) { return _mm_sub_epi32(a, b); }
inline Vec bitAnd(Vec a, Vec b) { return _mm_and_si128(a, b); }
inline Vec bitOr(Vec a, Vec b) { return _mm_or_si128(a, b); }
inline Vec andNot(Vec notThis, Vec b) { return _mm_andnot_si128(notThis, b); }
inline Vec isZero(Vec a) { return _mm_cmpeq_epi32(a, _mm_setzero_si128()); }
inline Vec greater(Vec a, Vec b) { return _mm_cmpgt_epi32(a, b); }
inline Vec select(Vec m, Vec a, Vec b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
inline Vec shiftRightLogical7(Vec a) { return _mm_srli_epi32(a, 7); }
// movemask gathers the top bit of all 16 bytes, so 0xFFFF means every lane is all ones.
inline bool allSet(Vec m) { return _mm_movemask_epi8(m) == 0xFFFF; }
inline Vec shiftRightLogical15(Vec a) { return _mm_srli_epi32(a, 15); }
// a * b for lanes of 0..32767 (the upper halves are zero, so one 16-bit
// multiply-add is the product).
inline Vec mulSmall(Vec a, Vec b) { return _mm_madd_epi16(a, b); }
// Low 32 bits of the products (SSE2 has no 32-bit multiply-low).
inline Vec mul(Vec a, Vec b)
{
    const Vec even = _mm_mul_epu32(a, b);
    const Vec odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
// |a| of values well inside the 32-bit range.
inline Vec absolute(Vec a)
{
    // Two's complement: xor with the sign mask and subtract it, e.g. -5 becomes 4 + 1 = 5.
    const Vec sign = _mm_srai_epi32(a, 31);
    return _mm_sub_epi32(_mm_xor_si128(a, sign), sign);
}
// a < b taken as unsigned numbers.
inline Vec lessUnsigned(Vec a, Vec b)
{
    // Flipping the top bit maps unsigned order onto signed order, e.g. 0xFFFFFFFF becomes
    // 0x7FFFFFFF, the largest signed value.
    const Vec bias = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    return _mm_cmplt_epi32(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
}

// Rows a..d become columns: a[k], b[k], c[k], d[k] land in vector k.
inline void transpose(Vec& a, Vec& b, Vec& c, Vec& d)
{
    const Vec t0 = _mm_unpacklo_epi32(a, b);
    const Vec t1 = _mm_unpacklo_epi32(c, d);
    const Vec t2 = _mm_unpackhi_epi32(a, b);
    const Vec t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t1);
    b = _mm_unpackhi_epi64(t0, t1);
    c = _mm_unpacklo_epi64(t2, t3);
    d = _mm_unpackhi_epi64(t2, t3);
}

inline Vec loadHalf(const zu_distribution* d, uint32_t half)
{
    // Half 0 is bytes 0..15 of the record and half 1 bytes 16..31; the load is unaligned.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d) + half);
}

// Four bytes widened to four 32-bit lanes.
inline Vec widen4(uint32_t bytes)
{
    const Vec zero = _mm_setzero_si128();
    // Zero-extends bytes to 16 and then 32 bits; lane k holds byte k of the little-endian word.
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(bytes)), zero), zero);
}
// Four 32-bit lanes of 0..255 narrowed to four bytes.
inline uint32_t narrow4(Vec v)
{
    // Both packs saturate, so a lane of -1 becomes 0 and a lane of 256 becomes 255.
    const Vec w = _mm_packs_epi32(v, v);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}
inline uint32_t sumLanes(Vec v)
{
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

// Nothing to prepare: the score is computed.
struct ScoreTable {};
inline ScoreTable scoreTable() { return ScoreTable{}; }

// g_CompTable[i] for i in 0..99, by the table's own single-precision formula.
inline Vec compScore(const ScoreTable&, Vec i)
{
    // Worked case: i = 20 gives 2.0 tenths squared 4, so 255 / 4 = 63.75 truncates to 63; i = 11
    // gives 1.21 and 210. Lanes of 10 or less (where i = 0 would divide by zero) are replaced by
    // 255.
    const __m128 tenths = _mm_div_ps(_mm_cvtepi32_ps(i), _mm_set1_ps(10.0f));
    const Vec far = _mm_cvttps_epi32(_mm_div_ps(_mm_set1_ps(255.0f), _mm_mul_ps(tenths, tenths)));
    return select(greater(i, splat(10)), far, splat(255));
}

inline int32_t lane0(Vec v) { return _mm_cvtsi128_si32(v); }

#elif defined(ZU_KERNELS_NEON)

using Vec = int32x4_t;

inline Vec splat(int32_t v) { return vdupq_n_s32(v); }
inline Vec add(Vec a, Vec b) { return vaddq_s32(a, b); }
inline Vec sub(Vec a, Vec b) { return vsubq_s32(a, b); }
inline Vec bitAnd(Vec a, Vec b) { return vandq_s32(a, b); }
inline Vec bitOr(Vec a, Vec b) { return vorrq_s32(a, b); }
// vbic computes b & ~notThis, so the operands are swapped to give the SSE2 andNot meaning.
inline Vec andNot(Vec notThis, Vec b) { return vbicq_s32(b, notThis); }
inline Vec fromMask(uint32x4_t m) { return vreinterpretq_s32_u32(m); }
inline Vec isZero(Vec a) { return fromMask(vceqq_s32(a, vdupq_n_s32(0))); }
inline Vec greater(Vec a, Vec b) { return fromMask(vcgtq_s32(a, b)); }
inline Vec select(Vec m, Vec a, Vec b) { return vbslq_s32(vreinterpretq_u32_s32(m), a, b); }
inline Vec shiftRightLogical7(Vec a) { return vreinterpretq_s32_u32(vshrq_n_u32(vreinterpretq_u32_s32(a), 7)); }
inline Vec mul(Vec a, Vec b) { return vmulq_s32(a, b); }
// NEON has a full 32-bit multiply, so the small-operand product needs no special step.
inline Vec mulSmall(Vec a, Vec b) { return vmulq_s32(a, b); }
inline Vec shiftRightLogical15(Vec a) { return vreinterpretq_s32_u32(vshrq_n_u32(vreinterpretq_u32_s32(a), 15)); }
inline bool allSet(Vec m)
{
    const uint32x2_t folded = vand_u32(vget_low_u32(vreinterpretq_u32_s32(m)), vget_high_u32(vreinterpretq_u32_s32(m)));
    return (vget_lane_u32(folded, 0) & vget_lane_u32(folded, 1)) == 0xFFFFFFFFu;
}
inline Vec absolute(Vec a) { return vabsq_s32(a); }
inline Vec lessUnsigned(Vec a, Vec b)
{
    return fromMask(vcltq_u32(vreinterpretq_u32_s32(a), vreinterpretq_u32_s32(b)));
}

inline void transpose(Vec& a, Vec& b, Vec& c, Vec& d)
{
    // vtrnq pairs lanes: ab.val[0] is a0 b0 a2 b2 and ab.val[1] is a1 b1 a3 b3; joining low and
    // high halves with those of cd gives the columns.
    const int32x4x2_t ab = vtrnq_s32(a, b);
    const int32x4x2_t cd = vtrnq_s32(c, d);
    a = vcombine_s32(vget_low_s32(ab.val[0]), vget_low_s32(cd.val[0]));
    b = vcombine_s32(vget_low_s32(ab.val[1]), vget_low_s32(cd.val[1]));
    c = vcombine_s32(vget_high_s32(ab.val[0]), vget_high_s32(cd.val[0]));
    d = vcombine_s32(vget_high_s32(ab.val[1]), vget_high_s32(cd.val[1]));
}

// Reads four int32 fields from the record's start plus 4 * half, which the layout assertions below
// make the same two halves as the SSE2 loader.
inline Vec loadHalf(const zu_distribution* d, uint32_t half) { return vld1q_s32(&d->mean + 4 * half); }

inline Vec widen4(uint32_t bytes)
{
    const uint8x8_t b = vreinterpret_u8_u32(vdup_n_u32(bytes));
    // Both 32-bit lanes hold the word, eight bytes are widened to 16 bits, and the low four are
    // widened to 32.
    return vreinterpretq_s32_u32(vmovl_u16(vget_low_u16(vmovl_u8(b))));
}
inline uint32_t narrow4(Vec v)
{
    // vqmovun clamps negatives to 0 and vqmovn clamps above 255, matching the SSE2 saturation.
    const uint16x4_t h = vqmovun_s32(v);
    const uint8x8_t b = vqmovn_u16(vcombine_u16(h, h));
    return vget_lane_u32(vreinterpret_u32_u8(b), 0);
}
inline uint32_t sumLanes(Vec v)
{
    const int32x2_t folded = vadd_s32(vget_low_s32(v), vget_high_s32(v));
    return static_cast<uint32_t>(vget_lane_s32(folded, 0) + vget_lane_s32(folded, 1));
}

// The score table has 100 entries: four 32-byte table lookups, each
// answering 0 outside its quarter. Built once per loop.
struct ScoreTable {
    uint8x8x4_t quarter[4];
};
inline ScoreTable scoreTable()
{
    ScoreTable t;
    for (int q = 0; q < 4; ++q) {
        uint8_t bytes[32] = {};
        // Table entries past the table's end stay zero, so the last quarter is padded.
        for (int k = 0; k < 32 && 32 * q + k < ZU_COMP_TABLE_SIZE; ++k)
            bytes[k] = g_CompTable[32 * q + k];
        t.quarter[q].val[0] = vld1_u8(bytes);
        t.quarter[q].val[1] = vld1_u8(bytes + 8);
        t.quarter[q].val[2] = vld1_u8(bytes + 16);
        t.quarter[q].val[3] = vld1_u8(bytes + 24);
    }
    return t;
}
inline Vec compScore(const ScoreTable& t, Vec i)
{
    // Lanes of 0..99 (larger ones saturate and find nothing) as bytes.
    const uint16x4_t h = vqmovun_s32(i);
    const uint8x8_t idx = vqmovn_u16(vcombine_u16(h, h));
    uint8x8_t score = vtbl4_u8(t.quarter[0], idx);
    for (int q = 1; q < 4; ++q)
        score = vorr_u8(score, vtbl4_u8(t.quarter[q], vsub_u8(idx, vdup_n_u8(static_cast<uint8_t>(32 * q)))));
    return vreinterpretq_s32_u32(vmovl_u16(vget_low_u16(vmovl_u8(score))));
}

inline int32_t lane0(Vec v) { return vgetq_lane_s32(v, 0); }

#endif

// The vector loaders read a record as two halves of four 32-bit fields,
// by offset: loadHalf(d, h) is fields 4h .. 4h + 3 in this order, and the
// next record starts right after the eighth.
static_assert(sizeof(zu_distribution) == 32, "a distribution record is eight 32-bit fields");
static_assert(offsetof(zu_distribution, mean) == 0 && offsetof(zu_distribution, mean_square) == 4 &&
                  offsetof(zu_distribution, deviation) == 8 && offsetof(zu_distribution, weight) == 12,
              "the first half of a record is mean, mean square, deviation, weight");
static_assert(offsetof(zu_distribution, min_variance) == 16 && offsetof(zu_distribution, min_deviation) == 20 &&
                  offsetof(zu_distribution, inv_deviation) == 24 && offsetof(zu_distribution, unlearned) == 28,
              "the second half of a record is minimum variance, minimum deviation, inverse deviation, unlearned");

#if defined(ZU_KERNELS_SSE2) || defined(ZU_KERNELS_NEON)

// The four records of a block as one vector per field.
struct Fields {
    Vec mean, meanSquare, deviation, weight, minVariance, minDeviation, invDeviation, unlearned;
};

inline Fields loadFields(const zu_distribution* d)
{
    Fields f;
    // Each loadHalf reads one record's half; after the two transposes vector lane k belongs to
    // record d + k.
    f.mean = loadHalf(d, 0);
    f.meanSquare = loadHalf(d + 1, 0);
    f.deviation = loadHalf(d + 2, 0);
    f.weight = loadHalf(d + 3, 0);
    f.minVariance = loadHalf(d, 1);
    f.minDeviation = loadHalf(d + 1, 1);
    f.invDeviation = loadHalf(d + 2, 1);
    f.unlearned = loadHalf(d + 3, 1);
    transpose(f.mean, f.meanSquare, f.deviation, f.weight);
    transpose(f.minVariance, f.minDeviation, f.invDeviation, f.unlearned);
    return f;
}

// 255 - zu_distribution_score of four grey values; false, answering
// nothing, when all four fit (output 0): within 11 tenths of a deviation
// the score is 255, and most blocks of a learned scene end here, before the
// score's arithmetic.
inline bool compare4(const ScoreTable& table, const zu_distribution* d, Vec value, Vec* output)
{
    const Fields f = loadFields(d);
    // tenths below is z >> 7 with z = invDeviation * distance, so a product of 128 is one tenth.
    const Vec distance = absolute(sub(value, f.mean));
    // Inverse deviations and distances below 2^15 (those of every learned
    // record) multiply in one 16-bit step for the test; a lane with others
    // takes the exact product below.
    const Vec small = isZero(shiftRightLogical15(bitOr(f.invDeviation, distance)));
    // Lanes with small operands and a product of at most 1407 (fewer than 11 tenths) all score
    // 255. Worked case: invDeviation 100 and distance 14 give 1400, which fits; distance 15 gives
    // 1500, 11 tenths and a score of 210, output 45.
    if (allSet(andNot(greater(mulSmall(f.invDeviation, distance), splat(11 * 128 - 1)), small)))
        return false;
    const Vec z = mul(f.invDeviation, distance);
    const Vec tenths = shiftRightLogical7(z);
    // 12800 is 100 tenths; the unsigned compare treats products that passed 2^31 as far too, and
    // far lanes score 0.
    const Vec near = lessUnsigned(z, splat(12800));
    // The low byte of the unlearned field is ORed in: a field of 0 adds nothing, while 0xFF makes
    // the score 255 and the output 0 at any distance.
    const Vec score = bitOr(bitAnd(near, compScore(table, tenths)), bitAnd(f.unlearned, splat(0xFF)));
    *output = sub(splat(255), score);
    return true;
}

#endif

}  // namespace

void zu_learn_channel(zu_distribution* d, const uint8_t* frame, uint32_t channels, uint32_t channel,
                      const uint8_t* mask, uint32_t n)
{
    learnPlain(d, frame, channels, channel, mask, 0, n);
}

uint32_t zu_compare_grey_plain(const zu_distribution* a, const uint8_t* frame, const uint8_t* mask, uint8_t* out,
                               uint8_t* foreground, uint32_t cut, uint32_t n)
{
    return comparePlain(a, frame, mask, out, foreground, cut, 0, n);
}

#if defined(ZU_KERNELS_SSE2) || defined(ZU_KERNELS_NEON)

uint32_t zu_compare_grey(const zu_distribution* __restrict a, const uint8_t* __restrict frame,
                         const uint8_t* __restrict mask, uint8_t* __restrict out, uint8_t* __restrict foreground,
                         uint32_t cut, uint32_t n)
{
    // Built once per call; on NEON this loads the four table quarters into registers.
    const ScoreTable table = scoreTable();
    Vec counted = splat(0);
    const Vec one = splat(1);
    // out >= cut as out > cut - 1 (cut is 0..256).
    const Vec below = splat(static_cast<int32_t>(cut) - 1);
    const Vec full = splat(255);
    // What a block that fits writes: output 0, marked only when the cut is 0.
    const uint32_t zero = 0;
    // Matches the general path, where an output of 0 is marked exactly when 0 >= cut.
    const uint32_t fitsMarked = cut == 0 ? 0xFFFFFFFFu : 0u;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t bytes;
        // memcpy gives unaligned four-byte reads and writes without breaking aliasing rules.
        std::memcpy(&bytes, frame + i, sizeof bytes);
        Vec o;
        // A block that fits writes zeros whatever the mask, which is what masking would give, and
        // leaves the count unchanged.
        if (!compare4(table, a + i, widen4(bytes), &o)) {
            std::memcpy(out + i, &zero, sizeof zero);
            if (foreground != nullptr)
                std::memcpy(foreground + i, &fitsMarked, sizeof fitsMarked);
            continue;
        }
        if (mask != nullptr) {
            uint32_t maskBytes;
            std::memcpy(&maskBytes, mask + i, sizeof maskBytes);
            // Lanes whose mask byte is 0 become 0.
            o = andNot(isZero(widen4(maskBytes)), o);
        }
        // Each lane counts its own non-zero outputs; the four counters are added once at the end.
        counted = add(counted, andNot(isZero(o), one));
        const uint32_t packed = narrow4(o);
        std::memcpy(out + i, &packed, sizeof packed);
        if (foreground != nullptr) {
            const uint32_t marked = narrow4(bitAnd(greater(o, below), full));
            std::memcpy(foreground + i, &marked, sizeof marked);
        }
    }
    // The last n % 4 pixels go through the plain loop from i, e.g. n = 10 scores pixels 8 and 9
    // there.
    return sumLanes(counted) + comparePlain(a, frame, mask, out, foreground, cut, i, n);
}

// Every lane gets the same index and the first lane is answered, so a test sees exactly what
// compare4 uses.
int32_t zu_kernel_score(int32_t tenths) { return lane0(compScore(scoreTable(), splat(tenths))); }
int zu_background_kernels_vectorised(void) { return 1; }

#else

uint32_t zu_compare_grey(const zu_distribution* a, const uint8_t* frame, const uint8_t* mask, uint8_t* out,
                         uint8_t* foreground, uint32_t cut, uint32_t n)
{
    return comparePlain(a, frame, mask, out, foreground, cut, 0, n);
}

// The plain form reads the table itself.
int32_t zu_kernel_score(int32_t tenths) { return g_CompTable[tenths]; }
int zu_background_kernels_vectorised(void) { return 0; }

#endif
