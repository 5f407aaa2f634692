#include "Vision/engine/CpuLevel.h"

#include <cstdlib>
#include <string>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "Vision/engine/VNEngines.h"

namespace vn {

bool machineRunsX86_64V3() {
#if defined(__x86_64__)
    // The builtins check that the system saves the AVX registers; clang 14 knows no names for
    // MOVBE, LZCNT and F16C (nor for the level itself), so those bits come from cpuid.
    __builtin_cpu_init();
    const bool builtins = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx") &&
                          __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
                          __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("sse4.2") &&
                          __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3") &&
                          __builtin_cpu_supports("sse3") && __builtin_cpu_supports("popcnt");
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!builtins || !__get_cpuid(1, &a, &b, &c, &d)) return false;
    if (!(c & bit_MOVBE) || !(c & bit_F16C) || !(c & bit_CMPXCHG16B)) return false;
    if (!__get_cpuid(0x80000001, &a, &b, &c, &d)) return false;
    return (c & bit_LZCNT) && (c & bit_LAHF_LM);
#else
    return false;
#endif
}

CpuLevel chooseCpuLevel(bool machineRunsV3, const char* setting) {
    const std::string value = setting ? setting : "";
    if (value == "portable") return CpuLevel::Portable;
    if (!value.empty()) throw EnginesUnavailable("VEXILO_CPU_LEVEL is \"" + value + "\": the one value it takes is \"portable\"");
    return machineRunsV3 ? CpuLevel::X86_64_V3 : CpuLevel::Portable;
}

CpuLevel currentCpuLevel() {
    static const bool machineRunsV3 = machineRunsX86_64V3();
    return chooseCpuLevel(machineRunsV3, std::getenv("VEXILO_CPU_LEVEL"));
}

}  // namespace vn
