// Marks this shared object as a shader library of the current ABI (see Metal/ShaderABI.h).
#include "Metal/ShaderABI.h"

VX_SHADER_LIBRARY();
