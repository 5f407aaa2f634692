// Process information. The operating-system version is the platform release this stand-in
// plays (13.0.0 by default); VEXILO_OS_VERSION ("major.minor.patch") or setOperatingSystemVersion
// changes it, so code that branches on the release can be tested on both sides.
#pragma once

#include <cstdint>

struct NSOperatingSystemVersion {
    std::int64_t majorVersion = 0;
    std::int64_t minorVersion = 0;
    std::int64_t patchVersion = 0;
};

class NSProcessInfo {
public:
    static NSProcessInfo& processInfo();
    NSOperatingSystemVersion operatingSystemVersion() const;
    bool isOperatingSystemAtLeastVersion(NSOperatingSystemVersion version) const;
    void setOperatingSystemVersion(NSOperatingSystemVersion version);
    void resetOperatingSystemVersion();

private:
    NSProcessInfo() = default;
};
