// Edge sharpness of the composed editor at 1x, 1.5x and 2x, drawn from the
// design-resolution images scaled up and from the high-resolution ones.
#pragma once

namespace artwork
{

// Prints a table of the steepest intensity step per physical pixel across a
// few steep edges, and each as a share of its step at 1x. Returns 0.
int runSharpness();

} // namespace artwork
