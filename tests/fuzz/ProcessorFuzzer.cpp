// The whole processor under libFuzzer: a state blob from the input is restored, then blocks are
// processed at a rate, block size and announced size the input chooses, optionally with a
// sample at the float limit or NaN in the first block. Any crash, sanitizer report or hang is a
// finding, and so is a non-finite output sample for clean input.
#include "BrevaneProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0, 8000.0, 150.0, 22050.0, 88200.0 };
constexpr std::size_t headerBytes = 6;
} // namespace

// libFuzzer's entry points, declared as its own header would.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor's preset manager writes its folder under HOME: keep it out of the real one.
    const auto home = juce::File::createTempFile ("brevane-processor-fuzz");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Never shut down: JUCE's own statics may be gone by the time a static initialiser's
    // destructor would run at exit.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < headerBytes || size - headerBytes > static_cast<std::size_t> (0x7fffffff))
        return 0;

    const auto rate = rates[data[0] % std::size (rates)];
    const auto blockSize = 1 + (data[1] | (data[2] & 0x07) << 8);   // 1 to 2048
    const auto announced = (data[3] | (data[4] & 0x3f) << 8) * 7;   // 0 to about 115000
    const auto flags = data[5];
    const auto mono = (flags & 1) != 0;
    const auto hostile = (flags >> 1) & 3;                           // none, float limit, NaN, infinity

    BrevaneProcessor processor;
    processor.setStateInformation (data + headerBytes, static_cast<int> (size - headerBytes));

    const auto channels = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (rate, announced);
    processor.prepareToPlay (rate, announced);

    juce::AudioBuffer<float> buffer (channels.size(), blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3; ++block)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.8f * static_cast<float> (std::sin (0.05 * (i + block * blockSize) * (c + 1))));

        if (block == 0 && hostile != 0)
            buffer.setSample (0, blockSize / 2, hostile == 1 ? 3.4e38f : (hostile == 2 ? std::nanf ("") : INFINITY));

        processor.processBlock (buffer, midi);

        if (hostile == 0)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        std::abort();
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
