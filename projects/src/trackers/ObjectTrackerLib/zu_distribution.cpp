/*
 * Fills the three shared scoring tables once per process and sets up single distributions. Reset
 * returns a distribution to its unlearned state. The two setters store the minimum deviation with
 * its square and the learning weight, in the integer units that the header's learning and scoring
 * code expects.
 */
#include "zu_distribution.h"

uint8_t g_CompTable[ZU_COMP_TABLE_SIZE];
uint16_t g_DivTable[ZU_DIV_TABLE_SIZE];
uint8_t g_SqrtTable[ZU_SQRT_TABLE_SIZE];

namespace {
bool buildTables()
{
    for (int i = 0; i <= 10; ++i)
        g_CompTable[i] = 255;
    for (int i = 11; i < ZU_COMP_TABLE_SIZE; ++i) {
        const float tenths = static_cast<float>(i) / 10.0f;
        // At i = 20 (two deviations) this gives floor(255 / 4) = 63.
        g_CompTable[i] = static_cast<uint8_t>(255.0f / (tenths * tenths));
    }
    g_DivTable[0] = 1280;
    g_DivTable[1] = 1280;
    for (int j = 2; j < ZU_DIV_TABLE_SIZE; ++j)
        g_DivTable[j] = static_cast<uint16_t>(1280 / j);
    for (int32_t v = 0; v < ZU_SQRT_TABLE_SIZE; ++v)
        g_SqrtTable[v] = static_cast<uint8_t>(zu_fast_sqrt(v));
    return true;
}
}  // namespace

void zu_distribution_init(void)
{
    // Built once (thread-safe static initialisation): the content is fixed,
    // so later calls have nothing to do and never write a table being read.
    static const bool built = buildTables();
    (void)built;
}

int zu_distribution_reset(zu_distribution* d)
{
    if (d == nullptr)
        return 0;
    d->mean = 0;
    d->mean_square = 0;
    d->deviation = 255;
    d->min_variance = 0;
    d->min_deviation = 0;
    d->unlearned = 255;
    return 1;
}

int zu_distribution_set_min_stdev(zu_distribution* d, uint32_t deviation)
{
    // 46340 is the largest value whose square still fits in int32_t, so min_variance cannot
    // overflow.
    if (d == nullptr || deviation == 0 || deviation > 46340)
        return 0;
    d->min_deviation = static_cast<int32_t>(deviation);
    d->min_variance = static_cast<int32_t>(deviation * deviation);
    return 1;
}

int zu_distribution_set_weight(zu_distribution* d, float weight)
{
    if (d == nullptr || !(weight >= 0.0f && weight <= 1.0f))
        return 0;
    // Truncates toward zero: 0.5 gives 64 and 1.0 gives 128.
    d->weight = static_cast<int32_t>(weight * 128.0f);
    return 1;
}
