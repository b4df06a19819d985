#include "FilmStripSwitch.h"

FilmStripSwitch::FilmStripSwitch (const juce::String& name) : juce::ToggleButton (name) {}

void FilmStripSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    if (buttonStrip.isNull())
        return;

    const auto half = buttonStrip.getWidth() / 2;
    const auto height = buttonStrip.getHeight();
    g.drawImage (buttonStrip, 0, 0, half, height, getToggleState() ? half : 0, 0, half, height, false);
}
