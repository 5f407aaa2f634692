#include "Foundation/NSProcessInfo.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace {
std::mutex versionMutex;
std::optional<NSOperatingSystemVersion> overrideVersion;

NSOperatingSystemVersion environmentVersion() {
    NSOperatingSystemVersion v{13, 0, 0};
    if (const char* text = std::getenv("VEXILO_OS_VERSION")) {
        long long major = 0, minor = 0, patch = 0;
        if (std::sscanf(text, "%lld.%lld.%lld", &major, &minor, &patch) >= 1) v = {major, minor, patch};
    }
    return v;
}
}  // namespace

NSProcessInfo& NSProcessInfo::processInfo() {
    static NSProcessInfo info;
    return info;
}

NSOperatingSystemVersion NSProcessInfo::operatingSystemVersion() const {
    std::lock_guard<std::mutex> guard(versionMutex);
    return overrideVersion ? *overrideVersion : environmentVersion();
}

bool NSProcessInfo::isOperatingSystemAtLeastVersion(NSOperatingSystemVersion want) const {
    const NSOperatingSystemVersion have = operatingSystemVersion();
    if (have.majorVersion != want.majorVersion) return have.majorVersion > want.majorVersion;
    if (have.minorVersion != want.minorVersion) return have.minorVersion > want.minorVersion;
    return have.patchVersion >= want.patchVersion;
}

void NSProcessInfo::setOperatingSystemVersion(NSOperatingSystemVersion version) {
    std::lock_guard<std::mutex> guard(versionMutex);
    overrideVersion = version;
}

void NSProcessInfo::resetOperatingSystemVersion() {
    std::lock_guard<std::mutex> guard(versionMutex);
    overrideVersion.reset();
}
