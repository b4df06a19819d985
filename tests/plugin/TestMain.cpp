// Runs the plug-in tests with JUCE initialised and HOME pointed at a fresh folder, so that the
// processor's preset folder and any settings land there and never in a real user's home.
#include "../TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    const TemporaryHome home ("brevane-test-home");
    if (! home.isValid())
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
