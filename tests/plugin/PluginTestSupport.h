// Shared set-up: the plug-in bundle of the build tree as the main bundle, a recording host.
#pragma once

#include <cstdlib>
#include <gtest/gtest.h>

#include "Foundation/NSBundle.h"
#include "RecordingHost.h"
#include "plugin/VexiloPlugIn.h"

inline void useBuiltPlugInBundle() {
    const char* build = std::getenv("VEXILO_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    NSBundle::setMainBundlePath(std::string(build) + "/Vexilo_XPC_Service.xpc");
}

struct PluginWithHost {
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<VexiloPlugIn> plugin;

    PluginWithHost() {
        testing::internal::CaptureStdout();
        plugin = VexiloPlugIn::make(host);
        testing::internal::GetCapturedStdout();
    }
};

// Standard output printed while fn runs.
template <class Fn> std::string printedBy(Fn&& fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}
