#include "PanelComponent.h"

#include "PanelGeometry.h"

PanelComponent::PanelComponent() : background ("background", 1, FilmStrip::Layout::stacked)
{
    setBounds (0, 0, panel::kWidth, panel::kHeight);
    setOpaque (background.isNull() == false);
}

void PanelComponent::paint (juce::Graphics& g)
{
    background.drawFrame (g, 0, getLocalBounds());
}

float PanelComponent::scaleToFit (int width, int height)
{
    return juce::jmin (static_cast<float> (width) / static_cast<float> (panel::kWidth),
                       static_cast<float> (height) / static_cast<float> (panel::kHeight));
}

juce::AffineTransform PanelComponent::transformToFit (int width, int height)
{
    const auto scale = scaleToFit (width, height);
    const auto spareX = static_cast<float> (width) - scale * static_cast<float> (panel::kWidth);
    const auto spareY = static_cast<float> (height) - scale * static_cast<float> (panel::kHeight);
    // Whole pixels for the offset keep the panel's edges crisp; the limiting side's spare room
    // may come out a rounding error below zero, which must not push the panel out by a pixel.
    return juce::AffineTransform::scale (scale).translated (std::floor (juce::jmax (0.0f, spareX) / 2.0f),
                                                           std::floor (juce::jmax (0.0f, spareY) / 2.0f));
}
