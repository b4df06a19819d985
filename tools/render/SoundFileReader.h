#pragma once

#include "FileIdentity.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <string>
#include <vector>

#include <sndfile.h>

// An audio file read through libsndfile, block by block, so memory stays the same whatever the
// file's length or the length its header claims. All the audio the file holds is read: every
// link of a chained Ogg file, and a FLAC stream past the length its header gives.
class SoundFileReader
{
public:
    // Opens a regular file in any format libsndfile reads. Returns nothing and sets error (one
    // line saying why) when it cannot.
    static std::unique_ptr<SoundFileReader> open (const std::string& path, juce::String& error);

    ~SoundFileReader();

    int getNumChannels() const { return info.channels; }
    double getSampleRate() const { return static_cast<double> (info.samplerate); }
    const FileIdentity& getIdentity() const { return identity; }

    // The frames the header promises; -1 when the format does not say.
    juce::int64 getDeclaredFrames() const { return declaredFrames; }
    // The frames there should be to read, a promise cut to the file's size where the container
    // allows; -1 when unknown.
    juce::int64 getExpectedFrames() const { return expectedFrames; }
    juce::int64 getFramesRead() const { return framesRead; }

    // Reads up to numFrames (at most the buffer's size) into the buffer from its start. Returns
    // the frames read: 0 at the end of the data or after an error.
    int read (juce::AudioBuffer<float>& buffer, int numFrames);

    // Why reading stopped before the end of the data, or empty.
    juce::String getReadError() const { return readError; }

    // An Ogg file whose last stream never ends: it was cut short.
    bool isCutShort() const { return cutShort; }

    // A byte range of the file as libsndfile sees it, optionally with a few bytes replaced.
    struct Window;

private:
    SoundFileReader (int descriptor, FileIdentity identity);

    juce::String openLink (size_t index);
    juce::int64 findDeclaredFrames (juce::int64 reported) const;

    int descriptor;
    FileIdentity identity;
    std::vector<std::pair<juce::int64, juce::int64>> links;
    size_t currentLink = 0;
    juce::int64 flacLengthOffset = -1; // where a FLAC header's length sits, shown to libsndfile as unknown
    std::unique_ptr<Window> window;
    SNDFILE* file = nullptr;
    SF_INFO info {};
    juce::int64 declaredFrames = -1;
    juce::int64 expectedFrames = -1;
    juce::int64 framesRead = 0;
    juce::String readError;
    bool cutShort = false;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (SoundFileReader)
};
