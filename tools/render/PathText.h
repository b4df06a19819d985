#pragma once

#include <juce_core/juce_core.h>

#include <string>

// A path as the user typed it, for messages. Paths are bytes: a name that is not valid UTF-8
// is shown with each byte that does not fit as \xNN, and is used as the bytes it is.
inline juce::String describePath (const std::string& path)
{
    juce::String text;
    for (size_t i = 0; i < path.size();)
    {
        const auto lead = static_cast<unsigned char> (path[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x06 ? 2 : (lead >> 4) == 0x0e ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
        if (length > 0 && i + length <= path.size()
            && juce::CharPointer_UTF8::isValidString (path.data() + i, static_cast<int> (length)))
        {
            text += juce::String::fromUTF8 (path.data() + i, static_cast<int> (length));
            i += length;
        }
        else
        {
            text += "\\x" + juce::String::toHexString (lead).paddedLeft ('0', 2);
            ++i;
        }
    }
    return text;
}
