#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// RMS over the last ~300 ms, kept as a ring of per-block mean squares: one entry per block,
// so the window is a fixed number of blocks.
//
// The window's sum runs along with the ring, so a block costs the same whatever the window's
// length (a host sending 1-sample blocks gets a window of thousands of entries). It is summed
// afresh once per turn of the ring, and whenever an entry that dominated it leaves, so that
// rounding never builds up and a huge entry leaves no residue behind.
class RMSLevelDetector
{
public:
    static constexpr float windowMs = 300.0f;

    // Allocates: call from preparation only. The last argument is unused.
    void initialize (float sampleRate, float samplesPerBlock, int)
    {
        const float blocks = sampleRate * windowMs / (samplesPerBlock * 1000.0f);

        // A zero or negative block size would make the count infinite or meaningless: no window.
        const auto length = (blocks >= 0.0f && blocks < static_cast<float> (maxWindowLength))
                                ? static_cast<std::size_t> (blocks)
                                : std::size_t { 0 };
        window.assign (length, 0.0f);
        inverseLength = length > 0 ? 1.0 / static_cast<double> (length) : 0.0;
        writeIndex = 0;
        sum = 0.0;
    }

    void push (float meanSquare)
    {
        if (window.empty())
            return;

        // An overflowed square (a sample beyond 1.8e19) counts as the largest float: the sum
        // stays finite and the entry can leave it again.
        const auto entry = meanSquare < maxEntry ? meanSquare : maxEntry;
        auto& slot = window[writeIndex];
        const auto leaving = static_cast<double> (slot);
        sum += static_cast<double> (entry) - leaving;
        slot = entry;

        if (++writeIndex == window.size())
        {
            writeIndex = 0;
            resum();
        }
        else if (sum < leaving * dominance)
        {
            resum();
        }
    }

    float getLevel() const
    {
        if (window.empty())
            return 0.0f;

        // Rounding may leave a sum of zeros a hair below zero.
        const auto positive = sum > 0.0 ? sum : 0.0;
        return static_cast<float> (std::sqrt (positive * inverseLength));
    }

    std::size_t getWindowLength() const { return window.size(); }

    // Window entries read by the exact re-summing so far: the meters' work beyond the
    // constant per push.
    std::uint64_t getEntriesSummed() const { return entriesSummed; }

private:
    static constexpr int maxWindowLength = 1 << 20;
    static constexpr float maxEntry = 3.40282347e38f;
    static constexpr double dominance = 1.0e-6; // the leaving entry was a million times the rest

    void resum()
    {
        double exact = 0.0;
        for (auto v : window)
            exact += static_cast<double> (v);
        sum = exact;
        entriesSummed += window.size();
    }

    std::size_t writeIndex = 0;
    double sum = 0.0;
    double inverseLength = 0.0; // a multiply per reading, where a division would hold it up
    std::uint64_t entriesSummed = 0;
    std::vector<float> window;
};
