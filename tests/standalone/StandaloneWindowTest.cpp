// The Standalone application in a real X display (run under Xvfb), driven as a user drives it:
// synthetic mouse events from xdotool, screenshots from xwd.
#include <BinaryData.h>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// posix_spawn below takes an explicit environment list, which is built from this process's own.
extern char** environ;

namespace
{
using namespace std::chrono_literals;

// Runs a command through sh -c and returns its standard output, trimmed. If the shell cannot
// start, it returns an empty string. The wait after reading gives up after 20 seconds without
// reporting anything.
juce::String run (const juce::String& shellCommand)
{
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { "sh", "-c", shellCommand }))
        return {};
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (20000);
    return output.trim();
}

// Grabs the whole X root window with xwd and converts it to PNG in a temporary file, which is
// loaded and deleted. If either tool fails, the image is invalid, and the caller checks for that.
juce::Image screenshot()
{
    const auto file = juce::File::createTempFile (".png");
    run ("xwd -root -silent | convert xwd:- png:" + file.getFullPathName().quoted());
    auto image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image;
}

// Each of red, green and blue may differ by up to 8 of 255, and alpha is ignored. This lets the
// drawn panel match the PNG it came from despite small differences in rendering.
bool similar (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 8 && std::abs (a.getGreen() - b.getGreen()) <= 8 && std::abs (a.getBlue() - b.getBlue()) <= 8;
}

// Where the panel's top-left corner is on the screen: found by the maker's logo, which no
// control covers.
std::optional<juce::Point<int>> findPanel (const juce::Image& screen)
{
    const auto panel = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    // The logo's rectangle in panel coordinates. At each candidate offset it is compared against
    // the screen.
    const juce::Rectangle<int> logo (100, 200, 100, 40);

    // Offsets are tried from top to bottom, then left to right, and the first match wins. The
    // bounds' margins exceed the logo's far corner (200, 240), so every probed screen pixel
    // exists.
    for (int oy = 0; oy + 630 <= screen.getHeight(); ++oy)
        for (int ox = 0; ox + 300 <= screen.getWidth(); ++ox)
        {
            // Only every third pixel in each direction is compared, and the loop stops at the
            // first mismatch.
            auto matches = true;
            for (int y = logo.getY(); matches && y < logo.getBottom(); y += 3)
                for (int x = logo.getX(); matches && x < logo.getRight(); x += 3)
                    matches = similar (screen.getPixelAt (ox + x, oy + y), panel.getPixelAt (x, y));
            if (matches)
                return juce::Point<int> { ox, oy };
        }
    // No offset matched. The caller takes another screenshot and tries again.
    return std::nullopt;
}

// Both images are in screen coordinates. A single differing pixel anywhere in the area makes them
// unequal.
bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

template <typename Condition>
bool waitFor (Condition condition, std::chrono::milliseconds timeout)
{
    // Polls every 200 ms, then makes one final try after the timeout, so a condition that comes
    // true during the last sleep is still seen. A 5 s timeout gives up to 26 tries.
    for (auto waited = 0ms; waited < timeout; waited += 200ms)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (200ms);
    }
    return condition();
}

std::optional<int> exitCodeWithin (pid_t pid, std::chrono::milliseconds timeout)
{
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs and returns its pid once it has ended,
    // reaping it.
    if (! waitFor ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, timeout))
        return std::nullopt;
    // A normal exit gives its own status. Death by a signal gives 128 plus the signal number, as
    // shells report it, so SIGTERM (15) reads 143.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

// The environment with HOME pointing at a folder of the case's own.
std::vector<std::string> environmentWithHome (const juce::File& home)
{
    std::vector<std::string> variables;
    // Every entry except HOME is copied, and then the new HOME is appended, so the child sees
    // exactly one.
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp (*variable, "HOME=", 5) != 0)
            variables.emplace_back (*variable);
    variables.push_back ("HOME=" + home.getFullPathName().toStdString());
    return variables;
}

// Each signal that asks the application to end (SIGTERM from kill or a session manager,
// SIGINT from Ctrl-C, SIGHUP from a closing terminal) closes the open dialog and the window and
// saves the plug-in's state with the settings, as quitting does.
TEST (StandaloneWindow, PanelKnobDragSaveDialogAndACleanQuitOnEachEndingSignal)
{
    // Without an X display the window cannot show and nothing below could pass.
    ASSERT_FALSE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty()) << "run under xvfb-run";

    // Each signal gets its own run and its own home folder, so one run's saved settings are never
    // read by the next.
    for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signalNumber));
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getChildFile ("standalone-" + juce::String (signalNumber));
        ASSERT_TRUE (home.createDirectory());

        auto variables = environmentWithHome (home);
        std::vector<char*> envp;
        // envp points into the strings held by variables, so those strings must outlive
        // posix_spawn. The final null ends the list.
        for (auto& v : variables)
            envp.push_back (v.data());
        envp.push_back (nullptr);

        pid_t pid = 0;
        const char* path = BREVANE_STANDALONE_PATH;
        char* const argv[] = { const_cast<char*> (path), nullptr };
        ASSERT_EQ (posix_spawn (&pid, path, nullptr, nullptr, argv, envp.data()), 0);

        std::optional<juce::Point<int>> panel;
        juce::Image before;
        // Each poll keeps its screenshot in before, so the knob check compares against the screen
        // as it was when the panel was first found.
        const auto shown = waitFor ([&] {
            before = screenshot();
            panel = before.isValid() ? findPanel (before) : std::nullopt;
            return panel.has_value();
        }, 30s);
        // The child is killed before the assertion leaves the test, so a failed case leaves no
        // window running.
        if (! shown)
            kill (pid, SIGKILL);
        ASSERT_TRUE (shown) << "the panel never showed";

        // COMPRESS: 100 pixels up of the 250 that cover its travel.
        const auto knob = *panel + juce::Point<int> (125, 391);
        // The press lands on the knob and the pointer then rises in ten 10-pixel steps with 20 ms
        // pauses, so the application sees a drag rather than a jump.
        run ("xdotool mousemove " + juce::String (knob.x) + " " + juce::String (knob.y) + " mousedown 1");
        for (int step = 10; step <= 100; step += 10)
            run ("xdotool mousemove " + juce::String (knob.x) + " " + juce::String (knob.y - step) + " sleep 0.02");
        run ("xdotool mouseup 1 mousemove 0 0");

        // The area is stored relative to the panel and is shifted by its screen offset.
        const auto knobArea = juce::Rectangle<int> (70, 333, 110, 116) + *panel;
        EXPECT_TRUE (waitFor ([&] { return ! sameRegion (before, screenshot(), knobArea); }, 5s)) << "the knob did not turn";

        // The Save button's face asks where to save.
        const auto save = *panel + juce::Point<int> (18, 17);
        run ("xdotool mousemove " + juce::String (save.x) + " " + juce::String (save.y) + " click 1");
        // xdotool search prints nothing when no window has that title.
        EXPECT_TRUE (waitFor ([] { return run ("xdotool search --name 'Choose output file location'").isNotEmpty(); }, 10s))
            << "no save dialog";

        // The checks above are EXPECTs, so the signal is still sent and the process still ends
        // when they fail.
        kill (pid, signalNumber);
        const auto exitCode = exitCodeWithin (pid, 15s);
        if (! exitCode)
        {
            // The blocking waitpid reaps the killed child before the assertion ends the test.
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
        ASSERT_TRUE (exitCode.has_value()) << "still running 15 s after the signal";
        // The exit code is 0 only if the application ended by itself; death by the signal would
        // read 128 plus its number.
        EXPECT_EQ (*exitCode, 0);

        juce::PropertiesFile settings (home.getChildFile (".config/Brevane.settings"), juce::PropertiesFile::Options());
        juce::MemoryBlock state;
        // If the state cannot be decoded, the case is marked failed and the loop goes on to the
        // next signal.
        if (! state.fromBase64Encoding (settings.getValue ("filterState")))
        {
            ADD_FAILURE() << "no state saved";
            continue;
        }
        const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
        // 100 of 250 pixels is 0.4 of the travel, and 0.4 × 30 gives the expected 12.
        const auto threshold = static_cast<float> (tree.getChildWithProperty ("id", "knob6").getProperty ("value"));
        EXPECT_NEAR (threshold, 12.0f, 1.5f) << "the drag moved the threshold by 100 of 250 pixels' travel over 0..30";
    }
}
} // namespace
