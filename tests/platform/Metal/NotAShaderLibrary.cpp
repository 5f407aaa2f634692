// A shared object with a function record but without the library's ABI mark.
#include "Metal/ShaderABI.h"

namespace {
void nothing(const VXArgumentTable*, VXThreadRect) {}
}  // namespace

VX_KERNEL(looseKernel, nothing);
