#pragma once

#include "OutputFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <vector>

#include <sndfile.h>

// Writes audio through libsndfile to an open descriptor, block by block.
class SoundFileWriter
{
public:
    // Returns nothing and sets error when libsndfile cannot write this format, rate and channel
    // count there.
    static std::unique_ptr<SoundFileWriter> open (int descriptor, const OutputFormat& format, int channels, double sampleRate,
                                                  juce::String& error);

    ~SoundFileWriter();

    // Writes numFrames of the buffer from start. Returns an error message.
    std::optional<juce::String> write (const juce::AudioBuffer<float>& buffer, int start, int numFrames);

    // Completes the header. Returns an error message.
    std::optional<juce::String> close();

private:
    SoundFileWriter (SNDFILE* file, int descriptor, const OutputFormat& format, int channels);

    juce::String describeError() const;
    void removeTimestampedPeakChunk();

    SNDFILE* file;
    int descriptor;
    OutputFormat format;
    int channels;
    juce::int64 framesWritten = 0;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (SoundFileWriter)
};
