#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// RMS over the last ~300 ms, kept as a ring of per-block mean squares: one entry per block,
// so the window is a fixed number of blocks.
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
        writeIndex = 0;
    }

    void push (float meanSquare)
    {
        if (window.empty())
            return;

        window[static_cast<std::size_t> (writeIndex)] = meanSquare;
        if (++writeIndex == window.size())
            writeIndex = 0;
    }

    float getLevel() const
    {
        if (window.empty())
            return 0.0f;

        float sum = 0.0f;
        for (auto v : window)
            sum += v;

        return std::sqrt (sum / static_cast<float> (window.size()));
    }

    std::size_t getWindowLength() const { return window.size(); }

private:
    static constexpr int maxWindowLength = 1 << 20;

    std::uint64_t writeIndex = 0;
    std::vector<float> window;
};
