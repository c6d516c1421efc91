// The background model's vector comparison against its plain reference,
// and the arithmetic that replaces the score table held against the table
// for every entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "zu_background_kernels.h"
#include "zu_distribution.h"

namespace {

TEST(BackgroundKernels, ScoreArithmeticReproducesTheTableForEveryDistance)
{
    zu_distribution_init();
    for (int32_t i = 0; i < ZU_COMP_TABLE_SIZE; ++i)
        ASSERT_EQ(g_CompTable[i], zu_kernel_score(i)) << i;
}

// Records of every kind a model holds: unlearned, calm, spread, at the ends
// of the ranges, and unlearned fields with other low bytes.
std::vector<zu_distribution> records(uint32_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    std::vector<zu_distribution> d(n);
    for (uint32_t i = 0; i < n; ++i) {
        zu_distribution& r = d[i];
        const int32_t minDev = pick(0, 6) == 0 ? 0 : (pick(0, 1) ? 15 : pick(1, 40));
        r.min_deviation = minDev;
        r.min_variance = minDev * minDev;
        r.weight = pick(0, 3) == 0 ? (pick(0, 1) ? 0 : 128) : pick(0, 128);
        r.mean = pick(0, 255);
        const int32_t square = r.mean * r.mean;
        switch (pick(0, 5)) {
        case 0:
            r.mean_square = square;  // no spread
            break;
        case 1:
            r.mean_square = 65025;  // the widest spread
            r.mean = pick(0, 1) ? 0 : r.mean;
            break;
        case 2:
            r.mean_square = pick(0, 2) == 0 ? 200000 : pick(65026, 70000);  // out of byte reach
            break;
        default:
            r.mean_square = pick(square, 65025);
        }
        r.deviation = pick(0, 255);
        r.inv_deviation = pick(0, 4) == 0 ? 0 : pick(1, 1280);
        const int32_t kind = pick(0, 5);
        r.unlearned = kind == 0 ? 255 : (kind == 1 ? 0x1FF : (kind == 2 ? 0x100 : 0));
    }
    return d;
}

std::vector<uint8_t> bytes(size_t n, std::mt19937& rng, int zeroShare)
{
    std::vector<uint8_t> b(n);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> share(0, 99);
    for (uint8_t& x : b)
        x = share(rng) < zeroShare ? 0 : static_cast<uint8_t>(byte(rng));
    return b;
}

TEST(BackgroundKernels, VectorComparisonMatchesThePlainLoop)
{
    zu_distribution_init();
    const uint32_t counts[] = {1, 5, 8, 1021, 4096};
    uint32_t seed = 100;
    for (uint32_t n : counts) {
        for (int round = 0; round < 4; ++round, ++seed) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " seed " << seed);
            std::mt19937 rng(seed);
            std::vector<zu_distribution> model = records(n, seed);
            if (round % 2 == 1) {
                // A mostly calm scene: whole blocks fit and end early.
                for (uint32_t i = 0; i < n; ++i)
                    model[i].inv_deviation = i % 37 == 0 ? model[i].inv_deviation : 0;
            }
            const std::vector<uint8_t> frame = bytes(n, rng, 5);
            const std::vector<uint8_t> mask = bytes(n, rng, 30);
            for (const uint8_t* m : {static_cast<const uint8_t*>(nullptr), mask.data()}) {
                // Without and with the thresholded mask, at its extreme levels too.
                for (uint32_t cut : {0u, 1u, 26u, 255u, 256u}) {
                    SCOPED_TRACE(::testing::Message() << "cut " << cut << (m ? " masked" : ""));
                    std::vector<uint8_t> plainOut(n, 7), vectorOut(n, 9), plainFg(n, 3), vectorFg(n, 4);
                    const uint32_t plainCount =
                        zu_compare_grey_plain(model.data(), frame.data(), m, plainOut.data(), plainFg.data(), cut, n);
                    const uint32_t vectorCount =
                        zu_compare_grey(model.data(), frame.data(), m, vectorOut.data(), vectorFg.data(), cut, n);
                    EXPECT_EQ(plainCount, vectorCount);
                    EXPECT_EQ(plainOut, vectorOut);
                    EXPECT_EQ(plainFg, vectorFg);
                    std::vector<uint8_t> alone(n, 5);
                    EXPECT_EQ(vectorCount, zu_compare_grey(model.data(), frame.data(), m, alone.data(), nullptr, 0, n));
                    EXPECT_EQ(vectorOut, alone);
                    for (uint32_t i = 0; i < n; ++i)
                        ASSERT_EQ(plainOut[i] >= cut ? 255 : 0, plainFg[i]) << i;
                }
            }
        }
    }
}

TEST(BackgroundKernels, ComparisonAtTheEdgesOfTheScoreRange)
{
    zu_distribution_init();
    // Distances of exactly 10 deviations and just below, an unlearned pixel
    // far off, a pixel with no learned deviation, means at 0 and 255.
    struct Case {
        int32_t mean, inv, unlearned;
        uint8_t value;
    };
    const Case cases[] = {{100, 128, 0, 200}, {100, 128, 0, 199}, {100, 128, 0, 1},    {0, 1280, 255, 255},
                          {37, 0, 0, 255},    {255, 1280, 0, 0},  {255, 1280, 0, 255}, {128, 1, 0x100, 0},
                          {0, 1280, 0, 1},    {0, 142, 0, 10}};
    const uint32_t n = sizeof cases / sizeof cases[0];
    std::vector<zu_distribution> model(n);
    std::vector<uint8_t> frame(n);
    for (uint32_t i = 0; i < n; ++i) {
        zu_distribution_reset(&model[i]);
        model[i].mean = cases[i].mean;
        model[i].inv_deviation = cases[i].inv;
        model[i].unlearned = cases[i].unlearned;
        frame[i] = cases[i].value;
    }
    std::vector<uint8_t> plainOut(n), vectorOut(n);
    EXPECT_EQ(zu_compare_grey_plain(model.data(), frame.data(), nullptr, plainOut.data(), nullptr, 0, n),
              zu_compare_grey(model.data(), frame.data(), nullptr, vectorOut.data(), nullptr, 0, n));
    EXPECT_EQ(plainOut, vectorOut);
    EXPECT_EQ(255, plainOut[0]);  // 10 deviations: no fit at all
    EXPECT_EQ(253, plainOut[1]);  // 9.9 deviations: 255 - 2
    EXPECT_EQ(0, plainOut[3]);    // unlearned fits
}

// The vector form tests whether a block fits with a 16-bit product; records
// whose inverse deviation or distance does not fit 15 bits (never learned,
// but a model's bytes can hold anything) must still score as the plain loop
// scores them, wrapping products included, alone or beside calm records.
TEST(BackgroundKernels, ComparisonOfRecordsBeyondSixteenBitProducts)
{
    zu_distribution_init();
    const int32_t invs[] = {0, 1, 32767, 32768, 65535, 0x10000, 0x7FFFFFFF, -1, INT32_MIN};
    const int32_t means[] = {0, 255, -32512, 33023, 100000, -100000, -2147483000, 2147483000};
    std::vector<zu_distribution> model;
    std::vector<uint8_t> frame;
    uint8_t value = 0;
    for (int32_t inv : invs) {
        for (int32_t mean : means) {
            for (int calm = 0; calm < 4; ++calm) {
                zu_distribution r{};
                zu_distribution_reset(&r);
                r.unlearned = 0;
                r.mean = calm == 0 ? mean : 100;
                r.inv_deviation = calm == 0 ? inv : 1;
                model.push_back(r);
                frame.push_back(value);
                value = static_cast<uint8_t>(value + 37);
            }
        }
    }
    const uint32_t n = static_cast<uint32_t>(model.size());
    std::vector<uint8_t> plainOut(n), vectorOut(n), plainFg(n), vectorFg(n);
    EXPECT_EQ(zu_compare_grey_plain(model.data(), frame.data(), nullptr, plainOut.data(), plainFg.data(), 1, n),
              zu_compare_grey(model.data(), frame.data(), nullptr, vectorOut.data(), vectorFg.data(), 1, n));
    EXPECT_EQ(plainOut, vectorOut);
    EXPECT_EQ(plainFg, vectorFg);
}

}  // namespace
