// Shared set-up of the render tests: the built plug-in bundle as the main bundle and a device
// list chosen by the test, restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Metal/MTLDevice.h"

inline std::string builtPluginBundle() {
    const char* build = std::getenv("VEXILO_BUILD_DIR");
    return std::string(build ? build : ".") + "/Vexilo_XPC_Service.xpc";
}

// A bundle folder without a shader library.
inline std::string emptyBundle() {
    const auto path = std::filesystem::temp_directory_path() / "vexilo-render-empty.bundle";
    std::filesystem::create_directories(path / "Contents" / "Resources");
    return path.string();
}

class RenderTest : public testing::Test {
protected:
    void SetUp() override {
        for (const auto& d : MTLCopyAllDevices()) savedDevices_.push_back({d->name(), d->registryID()});
        NSBundle::setMainBundlePath(builtPluginBundle());
    }
    void TearDown() override {
        MTLSetDevicesForTesting(savedDevices_);
        NSBundle::setMainBundlePath(builtPluginBundle());
    }

private:
    std::vector<MTLDeviceDescription> savedDevices_;
};

// What fn writes to standard error (the system log) / standard output.
template <class Fn> std::string loggedBy(Fn&& fn) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}
template <class Fn> std::string printedBy(Fn&& fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}
