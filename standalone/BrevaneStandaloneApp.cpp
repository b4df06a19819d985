// The Standalone application: JUCE's plug-in window and audio set-up, and a clean quit on
// SIGTERM (as sent by a session manager, a service manager or `kill`), SIGINT (Ctrl-C in the
// terminal it was started from) and SIGHUP (that terminal closing), each of which saves the
// plug-in's state and settings just like closing the window does.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>
#include <csignal>

#include <signal.h>

namespace
{
std::atomic<bool> terminationRequested { false };
static_assert (std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void requestTermination (int)
{
    terminationRequested.store (true);
}

constexpr int signalPollIntervalMs = 100;
} // namespace

class BrevaneStandaloneApp : public juce::JUCEApplication, private juce::Timer
{
public:
    BrevaneStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // The title says which version is running, as an about box would.
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName() + " " + getApplicationVersion(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);
        mainWindow->setVisible (true);

        // Replaces JUCE's own SIGINT handler, which quits without saving the plug-in's state.
        struct sigaction action {};
        action.sa_handler = requestTermination;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
            sigaction (signalNumber, &action, nullptr);
        startTimer (signalPollIntervalMs);
    }

    void shutdown() override
    {
        stopTimer();
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // An open dialog closes first; the quit is asked again once it has gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        quit();
    }

private:
    void timerCallback() override
    {
        if (terminationRequested.exchange (false))
            systemRequestedQuit();
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new BrevaneStandaloneApp();
}
