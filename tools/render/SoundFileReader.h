#pragma once

#include "FileIdentity.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

#include <sndfile.h>

// An audio file read through libsndfile, block by block, so memory stays the same whatever the
// file's length or the length its header claims.
class SoundFileReader
{
public:
    // Opens a regular file in any format libsndfile reads. Returns nothing and sets error (one
    // line saying why) when it cannot.
    static std::unique_ptr<SoundFileReader> open (const juce::File& file, juce::String& error);

    ~SoundFileReader();

    int getNumChannels() const { return info.channels; }
    double getSampleRate() const { return static_cast<double> (info.samplerate); }
    const FileIdentity& getIdentity() const { return identity; }

    // The frames the header promises; -1 when the format does not say.
    juce::int64 getDeclaredFrames() const { return declaredFrames; }
    // The frames libsndfile expects to read, a promise cut to the file's size where the
    // container allows; -1 when unknown.
    juce::int64 getExpectedFrames() const { return info.frames == SF_COUNT_MAX ? -1 : static_cast<juce::int64> (info.frames); }
    juce::int64 getFramesRead() const { return framesRead; }

    // Reads up to numFrames (at most the buffer's size) into the buffer from its start. Returns
    // the frames read: 0 at the end of the data or after an error.
    int read (juce::AudioBuffer<float>& buffer, int numFrames);

    // libsndfile's complaint about the data once reading stopped early, or empty.
    juce::String getReadError() const;

private:
    SoundFileReader (SNDFILE* file, const SF_INFO& info, int descriptor, FileIdentity identity);

    juce::int64 findDeclaredFrames() const;

    SNDFILE* file;
    SF_INFO info;
    int descriptor;
    FileIdentity identity;
    juce::int64 declaredFrames = -1;
    juce::int64 framesRead = 0;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (SoundFileReader)
};
