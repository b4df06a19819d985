// Verifies a folder of images against the image table: every name at every
// scale, their sizes and pixel formats, and that each high-resolution image
// shows the same picture as its design-resolution twin; and the application
// icon in every size.
#pragma once

#include <filesystem>

namespace artwork
{

// Returns the process exit code: 0 when everything matches; each problem is
// reported on stderr.
int runCheck (const std::filesystem::path& dir);

} // namespace artwork
