// The Standalone's application icon, in the sizes of the freedesktop hicolor
// theme, for the package to install.
#pragma once

#include "bitmap.h"

#include <string>
#include <vector>

namespace artwork
{

// Edge lengths in pixels, each drawn on its own so small sizes stay legible.
const std::vector<int>& iconSizes();

// "icons/hicolor/48x48/apps/brevane.png", relative to the artwork folder.
std::string iconPath (int size);

// A dark rounded plate carrying the COMPRESS knob with its red value arc.
Bitmap renderAppIcon (int size);

} // namespace artwork
