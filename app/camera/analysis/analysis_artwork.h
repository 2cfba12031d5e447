// The toolbar pictures of the analysis companions, drawn at run time like the window's own.
#pragma once

#include <QIcon>

namespace varda {

// Bars of a histogram.
QIcon histogramIcon(int size);
// A grey square with a red corner: saturated pixels marked.
QIcon saturationMarksIcon(int size);

} // namespace varda
