// The library's block entry point and the lane filters against the per-frame code they replace
// on the plug-in's path: the same steps in the same order per channel, so the same output to
// the last bit.
#include "Opto.h"
#include "LaneOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using Drovak::Compressor::Opto;

namespace
{
// The two output channels and a key for the side chain, all of one length.
struct Signal
{
    std::vector<float> left, right, key;
};

// Noise with bursts and quiet stretches, and a key of its own.
Signal makeSignal (int length, unsigned seed)
{
    Signal s { std::vector<float> (static_cast<size_t> (length)), std::vector<float> (static_cast<size_t> (length)),
               std::vector<float> (static_cast<size_t> (length)) };
    std::mt19937 rng (seed);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        // A 7000-sample cycle: the first 900 samples four times as loud, those past 5000 at a
        // thousandth, the rest at unit level; e.g. sample 7500 sits at 500 in its cycle and so in
        // a burst.
        const float burst = (i % 7000) < 900 ? 4.0f : ((i % 7000) > 5000 ? 0.001f : 1.0f);
        s.left[i] = burst * noise (rng);
        // The right channel at half the left's level, so the channels differ; the key comes from
        // the same generator but is never scaled by the burst.
        s.right[i] = 0.5f * burst * noise (rng);
        s.key[i] = 2.0f * noise (rng);
    }
    return s;
}

// Both processors of a comparison get identical settings, so any difference comes from the
// processing path alone.
template <typename T>
void configure (Opto<T>& opto, float rate, bool keyed, bool limiter)
{
    opto.init (rate);
    opto.setThreshold (static_cast<T> (-20));
    opto.setGain (static_cast<T> (3));
    opto.setMakeUp (static_cast<T> (2));
    opto.setSideChain (keyed);
    opto.setLimiter (limiter);
}

TEST (BlockPath, MatchesPerFrameProcessing)
{
    struct Case { float rate; bool keyed; bool limiter; bool mono; int block; };
    // Rates from 8 kHz up and block lengths from 1 to 2048, including lengths that do not divide
    // 40000, with side chain, limiter and mono set independently.
    const Case cases[] = { { 48000.0f, false, false, false, 256 }, { 48000.0f, true, false, false, 100 },
                           { 44100.0f, false, true, false, 1 }, { 384000.0f, true, true, false, 2048 },
                           { 96000.0f, false, false, true, 64 }, { 8000.0f, true, false, true, 37 },
                           { 2822400.0f, false, false, false, 512 }, // 352.8 kHz oversampled 8x
                           // Short blocks, which take the output filters' two-register form,
                           // and the shortest run that takes the four-lane form.
                           { 48000.0f, false, false, false, 2 }, { 48000.0f, true, false, false, 4 },
                           { 48000.0f, false, true, false, 5 }, { 48000.0f, false, false, false, 32 } };

    for (const auto& c : cases)
    {
        const int length = 40000;
        const auto in = makeSignal (length, 21);
        Opto<float> frames, blocks;
        configure (frames, c.rate, c.keyed, c.limiter);
        configure (blocks, c.rate, c.keyed, c.limiter);

        auto l1 = in.left, r1 = in.right, l2 = in.left, r2 = in.right;
        double worstGr = 0.0;
        for (int start = 0; start < length; start += c.block)
        {
            // The last block is shorter when the length does not divide the signal: with 256, 156
            // full blocks cover 39936 samples and a final one has 64.
            const int n = std::min (c.block, length - start);
            for (int i = start; i < start + n; ++i)
            {
                // The per-frame reference runs the same samples as the block before gain reduction
                // is compared.
                if (c.mono)
                    frames.processMono (l1[(size_t) i], in.key[(size_t) i]);
                else
                    frames.processStereo (l1[(size_t) i], r1[(size_t) i], in.key[(size_t) i]);
            }
            // In mono the right pointer is null and r2 is left untouched, which is why the right
            // difference is not taken below.
            blocks.processBlock (l2.data() + start, c.mono ? nullptr : r2.data() + start, in.key.data() + start, n);
            // Compared after every block rather than only at the end, so a meter that drifts
            // mid-signal and comes back is still caught.
            worstGr = std::max (worstGr, (double) std::abs (frames.getGainReduction() - blocks.getGainReduction()));
        }

        float worst = 0.0f;
        for (size_t i = 0; i < l1.size(); ++i)
            worst = std::max ({ worst, std::abs (l1[i] - l2[i]), c.mono ? 0.0f : std::abs (r1[i] - r2[i]) });

        const auto where = std::to_string (c.rate) + (c.keyed ? " keyed" : "") + (c.limiter ? " limiting" : "") + (c.mono ? " mono" : "");
        // Exact equality: the block path must do the same arithmetic in the same order, not merely
        // come close.
        EXPECT_EQ (worst, 0.0f) << where;
        EXPECT_EQ (worstGr, 0.0) << where;
        // Without this, a path that never reaches the gain computation could match trivially.
        EXPECT_LT (frames.getGainReduction(), -1.0f) << where; // it did compress
    }
}

TEST (BlockPath, NullKeyReadsAsSilenceAndDoubleMatchesExactly)
{
    const int length = 9000;
    const auto in = makeSignal (length, 5);
    Opto<double> frames, blocks;
    // Side chain on, so the key is read; the reference gets a key of zero on every frame while the
    // block call gets a null key pointer.
    configure (frames, 48000.0f, true, false);
    configure (blocks, 48000.0f, true, false);
    std::vector<double> l1 (in.left.begin(), in.left.end()), r1 (in.right.begin(), in.right.end());
    auto l2 = l1, r2 = r1;
    for (size_t i = 0; i < l1.size(); ++i)
        frames.processStereo (l1[i], r1[i], 0.0);
    // One call over all 9000 frames, in double, where the match must be exact as well.
    blocks.processBlock (l2.data(), r2.data(), nullptr, length);
    for (size_t i = 0; i < l1.size(); ++i)
    {
        // ASSERT stops at the first mismatching frame, whose index is printed.
        ASSERT_EQ (l1[i], l2[i]) << i;
        ASSERT_EQ (r1[i], r2[i]) << i;
    }
}

TEST (BlockPath, NonFiniteFramesLeaveAsTheyDoFrameByFrame)
{
    const int length = 6000;
    auto in = makeSignal (length, 9);
    // A NaN, an infinity and, at frame 4000, finite values near the float maximum in both
    // channels.
    in.left[1000] = std::numeric_limits<float>::quiet_NaN();
    in.right[2500] = std::numeric_limits<float>::infinity();
    in.left[4000] = 3.4e38f;
    in.right[4000] = 3.4e38f;

    Opto<float> frames, blocks;
    configure (frames, 48000.0f, false, false);
    configure (blocks, 48000.0f, false, false);
    auto l1 = in.left, r1 = in.right, l2 = in.left, r2 = in.right;
    for (size_t i = 0; i < l1.size(); ++i)
        frames.processStereo (l1[i], r1[i], 0.0f);
    blocks.processBlock (l2.data(), r2.data(), nullptr, length);

    for (size_t i = 0; i < l1.size(); ++i)
    {
        // Whether each frame comes out finite must agree between the paths; values are compared
        // only where the reference's left frame is finite, since NaN never equals itself.
        ASSERT_EQ (std::isfinite (l1[i]), std::isfinite (l2[i])) << i;
        ASSERT_EQ (std::isfinite (r1[i]), std::isfinite (r2[i])) << i;
        if (std::isfinite (l1[i]))
        {
            ASSERT_EQ (l1[i], l2[i]) << i;
        }
    }
    // By the last frame both channels are finite again, so the bad frames do not persist to the
    // end of the signal.
    EXPECT_TRUE (std::isfinite (l2.back()) && std::isfinite (r2.back()));
}

// One stage against the plain two-path polyphase form, every lane a channel of its own, with
// odd and even numbers of coefficients (the direct path then has one section more than the
// delayed path, or as many).
TEST (LaneOversampler, EveryLaneMatchesThePlainOneChannelForm)
{
    struct Case { std::vector<float> up, down; };
    // The first case has an odd up count and an even down count, the second the reverse, so each
    // direction is checked with both.
    const Case cases[] = { { { 0.07f, 0.31f, 0.62f, 0.16f, 0.47f }, { 0.05f, 0.29f, 0.58f, 0.12f, 0.44f, 0.81f } },
                           { { 0.11f, 0.52f, 0.23f, 0.71f }, { 0.09f, 0.36f, 0.66f } } };

    // Sections [first, last) of a chain, in order, on one sample.
    const auto chain = [] (const std::vector<float>& alpha, std::vector<float>& state, size_t first, size_t last, float x)
    {
        // Each section is a first-order allpass, y = a*x + s then s = x - a*y, run one after
        // another on the sample, each with its own state slot.
        for (size_t n = first; n < last; ++n)
        {
            const float y = alpha[n] * x + state[n];
            state[n] = x - alpha[n] * y;
            x = y;
        }
        return x;
    };
    const auto plainUp = [&] (const std::vector<float>& alpha, const std::vector<float>& x)
    {
        // The direct path takes the larger half: 5 coefficients give 3 direct and 2 delayed
        // sections, 4 give 2 and 2.
        const auto numDirect = alpha.size() - alpha.size() / 2;
        std::vector<float> state (alpha.size(), 0.0f), y;
        for (float v : x)
        {
            // Each input sample feeds both paths and yields two output samples, the direct path's
            // first.
            y.push_back (chain (alpha, state, 0, numDirect, v));
            y.push_back (chain (alpha, state, numDirect, alpha.size(), v));
        }
        return y;
    };
    const auto plainDown = [&] (const std::vector<float>& alpha, const std::vector<float>& x)
    {
        const auto numDirect = alpha.size() - alpha.size() / 2;
        std::vector<float> state (alpha.size(), 0.0f), y;
        float delay = 0.0f;
        // Two inputs make one output: the even sample through the direct path, averaged with the
        // delayed path's result for the previous pair's odd sample, which is zero for the first
        // output.
        for (size_t i = 0; i < x.size() / 2; ++i)
        {
            const float direct = chain (alpha, state, 0, numDirect, x[2 * i]);
            y.push_back ((delay + direct) * 0.5f);
            delay = chain (alpha, state, numDirect, alpha.size(), x[2 * i + 1]);
        }
        return y;
    };

    for (const auto& c : cases)
    {
        for (int numChannels : { 1, 3, 4 })
        {
            Drovak::LaneOversampler os;
            ASSERT_TRUE (os.setStage (0, c.up.data(), (int) c.up.size(), c.down.data(), (int) c.down.size()));
            os.prepare (1, 64);

            std::vector<std::vector<float>> in;
            for (int channel = 0; channel < numChannels; ++channel)
                in.push_back (makeSignal (64, 3 + (unsigned) channel).left);
            auto work = in;
            std::vector<float*> pointers;
            for (auto& channel : work)
                pointers.push_back (channel.data());

            // In calls of several lengths, so that the states carry over from call to call. The
            // first two channels are read as the compressor reads them, and written back as they
            // were.
            std::vector<std::vector<float>> upsampled (2, std::vector<float> (128));
            int start = 0;
            // 1 + 7 + 56 covers all 64 samples; each call starts where the last ended.
            for (const int n : { 1, 7, 56 })
            {
                std::vector<float*> piece;
                for (auto* channel : pointers)
                    piece.push_back (channel + start);
                // The upsampled signal is twice as long, so its offset is 2 * start.
                float* first = upsampled[0].data() + 2 * start;
                // With one channel there is no second channel to read or write.
                float* second = numChannels > 1 ? upsampled[1].data() + 2 * start : nullptr;

                os.processUp (piece.data(), numChannels, n);
                os.readUpsampled (first, second, 2 * n);
                // Written back unchanged, so downsampling sees exactly the upsampled samples;
                // processDown then writes its result into work in place.
                os.writeUpsampled (first, second, 2 * n);
                os.processDown (piece.data(), numChannels, n);
                start += n;
            }

            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto up = plainUp (c.up, in[(size_t) channel]);
                // Only the first two channels were read out, so the others are checked through
                // their downsampled result alone.
                if (channel < 2)
                {
                    EXPECT_EQ (upsampled[(size_t) channel], up) << c.up.size() << " up, " << numChannels << " channels, channel " << channel;
                }
                // The reference downsamples the reference upsampled signal, so an error in either
                // direction shows here.
                EXPECT_EQ (work[(size_t) channel], plainDown (c.down, up)) << c.down.size() << " down, " << numChannels << " channels, channel " << channel;
            }
        }
    }
}
} // namespace
