#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A few bars of generated drums and bass with a loud section, for hearing the compressor
// without any sample files.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);
