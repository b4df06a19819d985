/*
 * Draws the button's two-frame strip into the left half of its bounds and takes clicks only there.
 */
#include "FilmStripButton.h"

FilmStripButton::FilmStripButton (const juce::String& name) : juce::Button (name) {}

bool FilmStripButton::hitTest (int x, int y)
{
    return x >= 0 && y >= 0 && x < getWidth() / 2 && y < getHeight();
}

void FilmStripButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    buttonStrip.drawFrame (g, shouldDrawButtonAsDown ? 1 : 0, { 0, 0, getWidth() / 2, getHeight() });
}
