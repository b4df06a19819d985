/*
 * Draws frame 1 of the strip while the toggle is on, and frame 0 while it is off.
 */
#include "FilmStripSwitch.h"

FilmStripSwitch::FilmStripSwitch (const juce::String& name) : juce::ToggleButton (name) {}

void FilmStripSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    buttonStrip.drawFrame (g, getToggleState() ? 1 : 0, buttonStrip.getFrameBounds());
}
