/*
 * Exercises three metering buffers from the outside: LoudnessHistory, a fixed ring of loudness
 * entries read by age or by raw slot, whose stored values are clamped; CorrelationWindow, which
 * keeps whole host blocks until their total reaches a sample length and returns the correlation
 * over exactly those blocks on each push; and PhaseFeed, a 2048-pair ring of stereo samples copied
 * out oldest first. Two tests run one writer against lock-free readers and check only that readers
 * never see a value the writer did not produce. Each CorrelationWindow test calls reset with the
 * window length before its first push.
 */
#include "TestSignals.h"
#include "metering/CorrelationWindow.h"
#include "metering/LoudnessHistory.h"
#include "metering/PhaseFeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <thread>

using namespace zarnell::test;
using cvn::master::LoudnessHistory;

// The capacity follows from the slots: after 18005 appends the newest sits at slot 18004 mod 18000
// = 4, so the ring holds 18000 entries, while count() keeps the total number appended.
TEST (LoudnessHistory, AgesAndIndices)
{
    auto history = std::make_unique<LoudnessHistory>();
    EXPECT_EQ (history->count(), 0);
    // An age with no entry behind it reads -100 in every field, including age 0 of an empty
    // history.
    EXPECT_EQ (history->entryAtAge (0).momentary, -100.0f);

    for (int k = 0; k < 25; ++k)
        history->append ((float) -k, 0.0f, 0.0f, (float) k * 1e-3f);
    EXPECT_EQ (history->count(), 25);
    EXPECT_EQ (history->entryAtAge (0).momentary, -24.0f);
    EXPECT_EQ (history->entryAtAge (24).momentary, 0.0f);
    EXPECT_EQ (history->entryAtAge (25).momentary, -100.0f); // absent

    for (int k = 25; k < 18005; ++k)
        history->append ((float) (k % 100) * -0.5f, 0.0f, 0.0f, (float) k * 1e-3f);
    EXPECT_EQ (history->count(), 18005);
    // The newest entry (number 18004) sits at index 4, the oldest existing one (age 17999) at index 5.
    EXPECT_FLOAT_EQ (history->slot (4).truePeakMax, 18.004f);
    EXPECT_FLOAT_EQ (history->entryAtAge (0).truePeakMax, 18.004f);
    EXPECT_FLOAT_EQ (history->slot (5).truePeakMax, 5.0f * 1e-3f); // entry number 18004 - 17999 = 5
    EXPECT_FLOAT_EQ (history->entryAtAge (17999).truePeakMax, history->slot (5).truePeakMax);
    // Age 18000 lies past the ring's capacity even though count() exceeds it, so it reads as
    // absent.
    EXPECT_EQ (history->entryAtAge (18000).truePeakMax, -100.0f);
}

TEST (LoudnessHistory, StoredValuesAreFiniteAndClamped)
{
    struct Case
    {
        float in, stored;
    };
    // Each case feeds one value into all four fields: below -100 and -100 itself store -100, above
    // 60 stores 60, and every non-finite input, positive infinity included, stores -100 rather
    // than the upper clamp.
    const Case cases[] = { { -200.691f, -100.0f }, { 3.5f, 3.5f }, { 75.0f, 60.0f }, { -100.0f, -100.0f },
                           { std::numeric_limits<float>::quiet_NaN(), -100.0f },
                           { std::numeric_limits<float>::infinity(), -100.0f },
                           { -std::numeric_limits<float>::infinity(), -100.0f } };
    auto history = std::make_unique<LoudnessHistory>();
    for (const auto& c : cases)
    {
        history->append (c.in, c.in, c.in, c.in);
        const auto e = history->entryAtAge (0);
        EXPECT_EQ (e.momentary, c.stored) << c.in;
        EXPECT_EQ (e.shortTerm, c.stored) << c.in;
        EXPECT_EQ (e.integrated, c.stored) << c.in;
        EXPECT_EQ (e.truePeakMax, c.stored) << c.in;
    }
}

TEST (LoudnessHistory, ConcurrentReadersSeeOnlyWrittenValues)
{
    // One writer appends entries whose four values are all equal to a known
    // sequence; readers must only ever see values from that sequence or -100.
    // Run under ThreadSanitizer in CI to prove the reads are race-free.
    auto history = std::make_unique<LoudnessHistory>();
    std::atomic<bool> done { false };
    std::atomic<int64_t> bad { 0 };

    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back ([&] {
            while (! done.load())
            {
                // count() is read only so that it too runs concurrently with append; its value is
                // discarded at the ignoreUnused call.
                const auto n = history->count();
                for (int64_t age = 0; age < 64; ++age)
                {
                    const auto e = history->entryAtAge (age);
                    const float v = e.momentary;
                    // The writer's values are -(k % 200) / 4, quarter steps from 0 to -49.75; a
                    // valid read is exactly one of those or the -100 of an absent age, so any
                    // other value counts as bad.
                    const bool valid = v == -100.0f || (v <= 0.0f && v >= -50.0f && v == std::round (v * 4.0f) / 4.0f);
                    if (! valid)
                        bad.fetch_add (1);
                }
                juce::ignoreUnused (n);
            }
        });

    // 40000 appends wrap the 18000-entry ring twice, so readers also run while slots they read are
    // being overwritten.
    for (int k = 0; k < 40000; ++k)
    {
        const float v = -(float) (k % 200) * 0.25f;
        history->append (v, v, v, v);
    }
    done = true;
    for (auto& t : readers)
        t.join();

    EXPECT_EQ (bad.load(), 0);
    // count() is the total appended, not capped at the ring size.
    EXPECT_EQ (history->count(), 40000);
}

TEST (CorrelationWindow, IdenticalOppositeAndSilentChannels)
{
    struct Case
    {
        const char* what;
        std::function<float (int, int64_t)> gen;
        float expected, tolerance;
    };
    // Each generator maps (channel, sample index) to a value; one second of 440 Hz at 48 kHz is
    // fed in 512-sample blocks. The silent case expects exactly 0 with zero tolerance, so a
    // zero-energy channel must yield 0 rather than a NaN from 0/0.
    const Case cases[] = {
        { "identical", [] (int, int64_t i) { return sine (0.5, 440.0, 48000.0, i); }, 1.0f, 1e-6f },
        { "opposite", [] (int c, int64_t i) { return sine (c == 0 ? 0.5 : -0.5, 440.0, 48000.0, i); }, -1.0f, 1e-6f },
        { "one side silent", [] (int c, int64_t i) { return c == 0 ? sine (0.5, 440.0, 48000.0, i) : 0.0f; }, 0.0f, 0.0f },
        { "different frequencies", [] (int c, int64_t i) { return sine (0.5, c == 0 ? 440.0 : 1234.5, 48000.0, i); }, 0.0f, 0.02f },
    };

    for (const auto& c : cases)
    {
        cvn::meters::CorrelationWindow window;
        // 14400 samples is 0.3 s at 48 kHz.
        window.reset (14400);
        // 99 lies outside [-1, 1], so a callback that never ran fails the check.
        float last = 99.0f;
        feed (2, 48000, 512, c.gen, [&] (juce::AudioBuffer<float>& b) {
            last = window.push (b.getReadPointer (0), b.getReadPointer (1), b.getNumSamples());
        });
        EXPECT_NEAR (last, c.expected, c.tolerance) << c.what;
    }
}

TEST (CorrelationWindow, HoldsTheNewestBlocksThatReachTheWindowLength)
{
    cvn::meters::CorrelationWindow window;
    window.reset (14400);
    std::vector<float> zeros (512, 0.0f);
    // A hundred equal blocks fill well past the window, so the held count has settled at its
    // steady value.
    for (int i = 0; i < 100; ++i)
        window.push (zeros.data(), zeros.data(), 512);
    EXPECT_EQ (window.getBlockCount(), 29); // 14848 samples; one block fewer would be 14336 < 14400
    EXPECT_EQ (window.getWindowSamples(), 14848);

    // A host block longer than the window: that block alone.
    std::vector<float> big (20000, 0.25f);
    // Identical channels give correlation 1 whatever the level; the 20000-sample block reaches
    // 14400 on its own, so every earlier block is dropped.
    EXPECT_NEAR (window.push (big.data(), big.data(), 20000), 1.0f, 1e-6f);
    EXPECT_EQ (window.getBlockCount(), 1);

    // Tiny blocks: at most 1024 of them, covering less than the window.
    window.reset (14400);
    for (int i = 0; i < 2000; ++i)
        window.push (zeros.data(), zeros.data(), 8);
    // Blocks of 8 would need 1800 to reach 14400; the cap of 1024 blocks stops the window first,
    // leaving 8192 samples.
    EXPECT_EQ (window.getBlockCount(), 1024);
    EXPECT_EQ (window.getWindowSamples(), 8192);
}

TEST (CorrelationWindow, ForgetsSignalAfterTheWindow)
{
    cvn::meters::CorrelationWindow window;
    window.reset (14400);
    std::vector<float> tone (512), zeros (512, 0.0f);
    for (int i = 0; i < 512; ++i)
        tone[(size_t) i] = sine (0.5, 375.0, 48000.0, i);
    // Ten tone blocks, then 28 silent ones: with 29 blocks held, the tenth tone block is the
    // oldest still counted.
    for (int i = 0; i < 10; ++i)
        window.push (tone.data(), tone.data(), 512);
    float c = 0.0f;
    for (int i = 0; i < 28; ++i)
        c = window.push (zeros.data(), zeros.data(), 512);
    EXPECT_NEAR (c, 1.0f, 1e-6f); // the last tone block is still inside
    // The 29th silent push evicts that last tone block, and an all-zero window reads exactly 0.
    EXPECT_EQ (window.push (zeros.data(), zeros.data(), 512), 0.0f);
}

TEST (CorrelationWindow, AgreesWithADirectSumOverTheBlocksItHolds)
{
    // Host blocks of changing sizes; a loud uncorrelated passage, then a quiet
    // one in opposite phase 140 dB down, then a quiet one in phase. The window's
    // value must be the correlation of exactly the blocks it holds, computed
    // afresh: a loud past must leave no residue in the quiet present.
    cvn::meters::CorrelationWindow window;
    window.reset (14400);
    juce::Random random (7);
    std::deque<std::pair<std::vector<float>, std::vector<float>>> pushed;
    float worst = 0.0f;

    for (int k = 0; k < 3000; ++k)
    {
        // Sizes run 1..300, with every seventh block 1..4000, so the number of held blocks keeps
        // changing.
        const int n = 1 + random.nextInt (k % 7 == 0 ? 4000 : 300);
        std::vector<float> l ((size_t) n), r ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const float a = random.nextFloat() * 2.0f - 1.0f, b = random.nextFloat() * 2.0f - 1.0f;
            // Three phases: independent noise at 0.9; noise at 1e-7 with r = -(a + 0.1 b),
            // correlation about -1/sqrt(1.01) = -0.995; then r = a + 0.5 b, about 1/sqrt(1.25) =
            // 0.894. These set the bounds checked at k = 1999 and k = 2999.
            if (k < 1000)
                l[(size_t) i] = 0.9f * a, r[(size_t) i] = 0.9f * b;
            else if (k < 2000)
                l[(size_t) i] = 1.0e-7f * a, r[(size_t) i] = -1.0e-7f * (a + 0.1f * b);
            else
                l[(size_t) i] = 1.0e-7f * a, r[(size_t) i] = 1.0e-7f * (a + 0.5f * b);
        }
        const float value = window.push (l.data(), r.data(), n);
        pushed.emplace_back (std::move (l), std::move (r));
        // The window drops whole blocks from its oldest end, so trimming the mirror to
        // getBlockCount() leaves the same blocks, which the sample-count assertion confirms.
        while ((int) pushed.size() > window.getBlockCount())
            pushed.pop_front();

        // Sums run in double and from scratch on each push, so the loud first phase cannot carry
        // into later expected values.
        double lr = 0.0, ll = 0.0, rr = 0.0;
        int samples = 0;
        for (const auto& [bl, br] : pushed)
            for (size_t i = 0; i < bl.size(); ++i)
            {
                lr += (double) bl[i] * br[i];
                ll += (double) bl[i] * bl[i];
                rr += (double) br[i] * br[i];
                ++samples;
            }
        ASSERT_EQ (samples, window.getWindowSamples());
        const auto expected = (float) std::clamp (lr / std::sqrt (ll * rr), -1.0, 1.0);
        worst = std::max (worst, std::abs (value - expected));
        if (k == 1999)
        {
            EXPECT_LT (value, -0.99f);
        }
        if (k == 2999)
        {
            EXPECT_GT (value, 0.85f);
        }
    }
    // 1e-5 bounds the largest gap between the window's value and the fresh sum over all 3000
    // pushes.
    EXPECT_LT (worst, 1.0e-5f);
}

TEST (PhaseFeed, HoldsExactlyTheLast2048PairsOldestAtTheWriteIndex)
{
    auto feedPtr = std::make_unique<cvn::meters::PhaseFeed>();
    std::vector<float> l (3000), r (3000);
    for (int i = 0; i < 3000; ++i)
    {
        l[(size_t) i] = (float) i;
        r[(size_t) i] = (float) -i;
    }
    feedPtr->write (l.data(), r.data(), 1000);
    feedPtr->write (l.data() + 1000, r.data() + 1000, 2000);

    // 3000 pairs into a 2048-pair ring leave the write index at 952, where the oldest surviving
    // pair, number 952, sits.
    EXPECT_EQ (feedPtr->getWriteIndex(), 3000 % 2048);
    std::vector<float> lo (2048), ro (2048);
    // The copy starts at the write index and wraps, giving pairs 952..2999 in order.
    feedPtr->copyOldestFirst (lo.data(), ro.data());
    for (int k = 0; k < 2048; ++k)
    {
        ASSERT_EQ (lo[(size_t) k], (float) (3000 - 2048 + k));
        ASSERT_EQ (ro[(size_t) k], -(float) (3000 - 2048 + k));
    }
}

TEST (PhaseFeed, ConcurrentReaderSeesOnlyWrittenPairs)
{
    // The audio thread writes pairs (v, -v); a reader copying the rings without
    // a lock sees only such values or the initial zeros. Under ThreadSanitizer
    // this also proves the reads are free of data races.
    auto feedPtr = std::make_unique<cvn::meters::PhaseFeed>();
    std::atomic<bool> done { false };
    std::atomic<int> bad { 0 };

    std::thread reader ([&] {
        std::vector<float> l (2048), r (2048);
        while (! done.load())
        {
            feedPtr->copyOldestFirst (l.data(), r.data());
            for (size_t k = 0; k < 2048; ++k)
                if (l[k] < 0.0f || l[k] > 1.0f || r[k] > 0.0f || r[k] < -1.0f)
                    bad.fetch_add (1);
            // Loading correlation while the writer stores it puts the atomic under the same
            // concurrent run.
            feedPtr->correlation.load();
        }
    });

    std::vector<float> l (512), r (512);
    for (int block = 0; block < 2000; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            // The running sample counter modulo 1000 keeps left values in [0, 0.999].
            l[(size_t) i] = (float) ((block * 512 + i) % 1000) / 1000.0f;
            r[(size_t) i] = -l[(size_t) i];
        }
        feedPtr->write (l.data(), r.data(), 512);
        feedPtr->correlation.store (-1.0f);
    }
    done = true;
    reader.join();
    EXPECT_EQ (bad.load(), 0);
}
