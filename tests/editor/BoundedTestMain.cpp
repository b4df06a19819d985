// Runs tests that meet hostile files with HOME pointed at a fresh folder, each test under a
// watchdog and the whole program under an address-space limit: a hang or a runaway allocation
// ends the test program (a failure) instead of stalling or exhausting the machine.
#include "../TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr unsigned watchdogSeconds = 60; // the slowest test takes seconds, even on a busy machine
constexpr rlim_t addressSpaceBytes = rlim_t (2) << 30; // far above what the tests need

// SIGALRM's default action ends the program.
class Watchdog : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override { alarm (watchdogSeconds); }
    void OnTestEnd (const ::testing::TestInfo&) override { alarm (0); }
};

bool sanitized()
{
   #if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
   #elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
    #endif
   #endif
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    const TemporaryHome home ("brevane-preset-folder-home");
    if (! home.isValid())
        return 2;

    // The sanitizers reserve terabytes of shadow memory; they bound memory their own way.
    if (! sanitized())
    {
        const rlimit limit { addressSpaceBytes, addressSpaceBytes };
        if (setrlimit (RLIMIT_AS, &limit) != 0)
            return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new Watchdog);
    return RUN_ALL_TESTS();
}
