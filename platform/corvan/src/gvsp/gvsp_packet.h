// GVSP as the producer speaks it: the shared wire layouts under the producer's name for them.
#pragma once

#include "wire/gvsp_header.h"

namespace corvan {
namespace gvsp = wire::gvsp;
} // namespace corvan
