#include "ProcessorPresetManager.h"

#include "StateBlob.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int writeBufferBytes = 16384;
constexpr size_t maxFileNameBytes = 255; // the longest name Linux and macOS file systems take
const char* const defaultPresetName = "Default";
const char* const newPresetName = "New Preset";

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::String systemError (int error)
{
    return juce::String::fromUTF8 (std::strerror (error));
}

// Why the name of file (which ends in the extension) cannot be a preset's, or nothing when it
// can. The name is what precedes the extension: ".zez" alone has none.
juce::String problemWithName (const juce::File& file, const juce::String& extension)
{
    const auto stem = file.getFileName().dropLastCharacters (extension.length());
    if (stem.trim().isEmpty() || stem.containsOnly ("."))
        return "A preset needs a name.";

    if (std::strlen (file.getFileName().toRawUTF8()) > maxFileNameBytes)
        return quoted (stem) + " is too long for a preset name.";

    for (const auto c : stem)
        if (c < 0x20 || c == 0x7f)
            return quoted (stem.removeCharacters ("\r\n\t")) + " cannot be a preset name: it holds a control character.";

    return {};
}

// Reads a whole preset file. Opening never blocks (a FIFO would wait for a writer for ever),
// only a regular file is read, and its size is checked before a byte is read: nothing larger
// than any state can be reaches memory.
juce::Result readPresetBytes (const juce::File& file, const juce::String& shownName, juce::MemoryBlock& data)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return juce::Result::fail ("Could not open the preset " + shownName + ": " + systemError (errno) + ".");

    struct stat info {};
    juce::String problem;
    if (fstat (fd, &info) != 0)
        problem = "Could not read the preset " + shownName + ": " + systemError (errno) + ".";
    else if (! S_ISREG (info.st_mode))
        problem = shownName + " is not a preset file.";
    else if (info.st_size > StateBlob::maxStateBytes)
        problem = shownName + " is not a preset: it holds " + juce::File::descriptionOfSizeInBytes (info.st_size)
                  + ", and a preset is never larger than " + juce::File::descriptionOfSizeInBytes (StateBlob::maxStateBytes) + ".";

    if (problem.isEmpty())
    {
        // One byte past the cap tells a file that grew since it was measured.
        data.setSize (static_cast<size_t> (StateBlob::maxStateBytes) + 1);
        size_t total = 0;
        while (total < data.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                problem = "Could not read the preset " + shownName + ": " + systemError (errno) + ".";
                break;
            }
            if (got == 0)
                break;
            total += static_cast<size_t> (got);
        }
        if (problem.isEmpty() && total > static_cast<size_t> (StateBlob::maxStateBytes))
            problem = shownName + " is not a preset: it is larger than any preset can be.";
        data.setSize (total);
    }

    ::close (fd);
    return problem.isEmpty() ? juce::Result::ok() : juce::Result::fail (problem);
}

// Writes bytes to a temporary file beside target and moves it into place only once all of
// them are on disk: a full disk or a read-only folder never loses the file that was there.
juce::Result writeReplacing (const juce::File& target, const juce::MemoryBlock& bytes)
{
    // A short name that fits beside any name and never ends in the preset extension, so an
    // interrupted save never shows up as a preset.
    juce::TemporaryFile temp (target, target.getSiblingFile (".preset.saving").getNonexistentSibling (false));
    {
        juce::FileOutputStream out (temp.getFile(), writeBufferBytes);
        if (out.failedToOpen())
            return juce::Result::fail (out.getStatus().getErrorMessage());

        if (! out.write (bytes.getData(), bytes.getSize()))
            return juce::Result::fail ("the disk is full");

        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail (out.getStatus().getErrorMessage());
    }

    // A short write (a full disk) is not always reported as an error: check what landed.
    if (temp.getFile().getSize() != static_cast<juce::int64> (bytes.getSize()))
        return juce::Result::fail ("the disk is full");

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("the file could not be replaced");

    return juce::Result::ok();
}
} // namespace

ProcessorPresetManager::ProcessorPresetManager (juce::AudioProcessor& processorToUse,
                                                juce::AudioProcessorValueTreeState& parameterTree,
                                                const juce::File& folder,
                                                juce::CriticalSection& processorStateLock,
                                                FactoryPresets factory)
    : processor (processorToUse), valueTreeState (parameterTree), presetFolder (folder),
      factoryPresets (std::move (factory)), stateLock (processorStateLock)
{
    {
        const juce::ScopedLock lock (stateLock);
        valueTreeState.state.setProperty (currentPresetId, defaultPresetName, nullptr);
        valueTreeState.state.setProperty (modifiedFlagId, false, nullptr);
    }

    if (presetFolder == juce::File())
        return; // no folder: nothing on disk is created

    if (! presetFolder.exists())
        presetFolder.createDirectory(); // a failure leaves an empty preset menu, nothing more

    // Never overwrites a Default the user has changed; recreates a missing one with the
    // factory settings every parameter still holds at this point. A failure stays silent: a
    // host may be scanning plug-ins, with no one to tell.
    const auto defaultFile = presetFolder.getChildFile (juce::String (defaultPresetName) + fileExtension);
    if (! defaultFile.existsAsFile())
        savePresetInternal (nullptr, defaultFile);
}

ProcessorPresetManager::~ProcessorPresetManager() = default;

juce::File ProcessorPresetManager::getDefaultPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Sablecrest/Presets/Brevane/");
}

juce::File ProcessorPresetManager::proposeNewPresetFile() const
{
    return presetFolder.getNonexistentChildFile (newPresetName, fileExtension, true);
}

juce::File ProcessorPresetManager::showNativeSaveDialog (const juce::File& proposed)
{
    juce::FileChooser chooser ("Choose output file location...", proposed, "*.zez", true);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;

    if (chooser.showDialog (flags, nullptr))
        return chooser.getResult();

    return {};
}

juce::String ProcessorPresetManager::describeFile (const juce::File& file) const
{
    return quoted (getPresetName (file));
}

void ProcessorPresetManager::setPresetProperties (juce::ValueTree::Listener* listenerToExclude, const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    auto& state = valueTreeState.state;
    state.setPropertyExcludingListener (listenerToExclude, currentPresetId, name, nullptr);
    state.setPropertyExcludingListener (listenerToExclude, modifiedFlagId, false, nullptr);
}

void ProcessorPresetManager::setPresetModified (bool modified, juce::ValueTree::Listener* listenerToExclude)
{
    const juce::ScopedLock lock (stateLock);
    valueTreeState.state.setPropertyExcludingListener (listenerToExclude, modifiedFlagId, modified, nullptr);
}

juce::Result ProcessorPresetManager::savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File file)
{
    if (file.getFullPathName().isEmpty())
    {
        // The dialog runs a modal loop, in which a host may delete the plug-in.
        const juce::WeakReference<ProcessorPresetManager> self (this);
        file = askForSaveFile ? askForSaveFile (proposeNewPresetFile()) : juce::File();
        if (self == nullptr || file.getFullPathName().isEmpty())
            return juce::Result::ok(); // cancelled: nothing changes
    }

    // "Warm Vocal" typed in the dialog must still be listed as a preset.
    if (! file.hasFileExtension (fileExtension))
        file = file.getSiblingFile (file.getFileName() + fileExtension);

    if (const auto problem = problemWithName (file, fileExtension); problem.isNotEmpty())
        return juce::Result::fail (problem);

    const auto failure = [&] (const juce::String& reason)
    { return juce::Result::fail ("Could not save the preset " + describeFile (file) + ": " + reason + "."); };

    if (file.isDirectory())
        return failure ("a folder of that name is in the way");

    // The state as the processor saves it (which also brings pending parameter values into the
    // tree), naming the new preset: the live state names it only once the file is written.
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    auto tree = StateBlob::read (blob.getData(), static_cast<int> (blob.getSize()));
    if (! tree.isValid())
        return failure ("the state could not be read");

    const auto name = getPresetName (file);
    tree.setProperty (currentPresetId, name, nullptr);
    tree.setProperty (modifiedFlagId, false, nullptr);

    juce::MemoryOutputStream encoded;
    tree.writeToStream (encoded);

    if (const auto written = writeReplacing (file, encoded.getMemoryBlock()); written.failed())
        return failure (written.getErrorMessage());

    rememberCurrent (file, -1);
    setPresetProperties (listenerToExclude, name);
    return juce::Result::ok();
}

juce::Result ProcessorPresetManager::loadPresetFile (const juce::File& file)
{
    juce::MemoryBlock data;
    if (const auto read = readPresetBytes (file, describeFile (file), data); read.failed())
        return read;

    // An empty block (an empty file) or bytes that are no state change nothing.
    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));

    if (StateBlob::isWellFormed (data.getData(), data.getSize()))
        rememberCurrent (file, -1);
    return juce::Result::ok();
}

juce::Result ProcessorPresetManager::loadFactoryPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, factoryPresets.size()))
        return juce::Result::fail ("There is no such factory preset.");

    juce::Identifier stateType;
    {
        const juce::ScopedLock lock (stateLock);
        stateType = valueTreeState.state.getType();
    }
    auto state = factoryPresets.getParameterTree (index, stateType);
    state.setProperty (currentPresetId, factoryPresets.getName (index), nullptr);
    state.setProperty (modifiedFlagId, false, nullptr);

    // Remembered first: the box shows the new state as the state is replaced.
    rememberCurrent ({}, index);

    juce::MemoryOutputStream encoded;
    state.writeToStream (encoded);
    processor.setStateInformation (encoded.getData(), static_cast<int> (encoded.getDataSize()));
    return juce::Result::ok();
}

void ProcessorPresetManager::rememberCurrent (const juce::File& file, int factoryPreset)
{
    const juce::ScopedLock lock (stateLock);
    currentPresetFile = file;
    currentFactoryPreset = factoryPreset;
}

juce::File ProcessorPresetManager::getCurrentPresetFile() const
{
    const juce::ScopedLock lock (stateLock);
    return currentPresetFile;
}

int ProcessorPresetManager::getCurrentFactoryPreset() const
{
    const juce::ScopedLock lock (stateLock);
    return currentFactoryPreset;
}

juce::Result ProcessorPresetManager::movePresetToTrash (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE moves into the first of these that exists; a desktop creates the second on first use.
    if (! juce::File ("~/.Trash").isDirectory())
        juce::File ("~/.local/share/Trash/files").createDirectory();
   #endif

    if (! file.existsAsFile() || ! file.moveToTrash() || file.existsAsFile())
        return juce::Result::fail ("Could not move the preset " + describeFile (file) + " to the trash.");

    rememberCurrent ({}, -1);
    setPresetProperties (nullptr, {});
    return juce::Result::ok();
}

const PresetListing& ProcessorPresetManager::rescanPresets()
{
    listing = PresetListing::scan (presetFolder, fileExtension);
    presetFiles = listing.getFiles();
    return listing;
}

int ProcessorPresetManager::presetIndexAfter (int index) const noexcept
{
    const auto count = getNumPresets();
    if (count == 0)
        return -1;
    return juce::isPositiveAndBelow (index, count) ? (index + 1) % count : 0;
}

int ProcessorPresetManager::presetIndexBefore (int index) const noexcept
{
    const auto count = getNumPresets();
    if (count == 0)
        return -1;
    return index > 0 && index < count ? index - 1 : count - 1;
}
