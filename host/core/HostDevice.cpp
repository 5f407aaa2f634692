/*
 * Reports the registry ID of the system's default Metal device, or 0 when there is none.
 */
#include "host/core/HostDevice.h"

#include "Metal/MTLDevice.h"

std::uint64_t hostDeviceRegistryID() {
    auto device = MTLCreateSystemDefaultDevice();
    return device ? device->registryID() : 0;
}
