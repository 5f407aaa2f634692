// The instruction set level whose build of the dlib engines runs on this machine.
#pragma once

namespace vn {

enum class CpuLevel { Portable, X86_64_V3 };

// Whether the processor and the system run x86-64-v3 code (AVX2, FMA, BMI1/2, F16C, MOVBE,
// LZCNT and the levels below).
bool machineRunsX86_64V3();

// The level to run: the machine's, unless `setting` (VEXILO_CPU_LEVEL) is "portable", which
// forces the portable build. Throws EnginesUnavailable for any other non-empty setting.
CpuLevel chooseCpuLevel(bool machineRunsV3, const char* setting);

// The level chosen for this machine and the environment.
CpuLevel currentCpuLevel();

}  // namespace vn
