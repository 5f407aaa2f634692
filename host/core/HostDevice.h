// The GPU device the host renders and analyses on: the system default device.
#pragma once

#include <cstdint>

// Its registry ID, the one the host's tiles carry; 0 on a machine without a device.
std::uint64_t hostDeviceRegistryID();
