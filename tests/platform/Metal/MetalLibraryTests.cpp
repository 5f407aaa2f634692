#include <gtest/gtest.h>

#include <filesystem>

#include "MetalTestSupport.h"

TEST(MTLLibrary, FunctionsAreFoundByNameWithTheirType) {
    auto device = MTLCreateSystemDefaultDevice();
    auto library = testShaderLibrary(device);
    auto kernel = library->newFunctionWithName("gridKernel");
    ASSERT_TRUE(kernel);
    EXPECT_EQ(kernel->functionType(), MTLFunctionTypeKernel);
    EXPECT_EQ(kernel->name(), "gridKernel");
    EXPECT_EQ(library->newFunctionWithName("clipVertex")->functionType(), MTLFunctionTypeVertex);
    EXPECT_EQ(library->newFunctionWithName("countingFragment")->functionType(), MTLFunctionTypeFragment);
    // Missing names, data that is no function record and symbols of other objects give nothing.
    for (const char* name : {"noSuchFunction", "notAFunction", "vx_shader_abi_version", "memcpy"}) {
        EXPECT_FALSE(library->newFunctionWithName(name)) << name;
    }
}

TEST(MTLLibrary, DefaultLibraryOfABundle) {
    auto device = MTLCreateSystemDefaultDevice();
    auto bundle = NSBundle::bundleWithPath(pluginBundlePath());
    ASSERT_TRUE(bundle);
    NSError error;
    auto library = device->newDefaultLibraryWithBundle(bundle, &error);
    ASSERT_TRUE(library) << error.localizedDescription;
    EXPECT_TRUE(library->newFunctionWithName("vertexShader"));
    EXPECT_TRUE(library->newFunctionWithName("fragmentShader"));
}

TEST(MTLLibrary, LoadFailuresComeWithAnError) {
    auto device = MTLCreateSystemDefaultDevice();
    const auto empty = std::filesystem::temp_directory_path() / "vexilo-empty.bundle";
    std::filesystem::create_directories(empty / "Contents" / "Resources");
    NSError missing;
    EXPECT_FALSE(device->newDefaultLibraryWithBundle(NSBundle::bundleWithPath(empty.string()), &missing));
    EXPECT_EQ(missing.domain, MTLLibraryErrorDomain);
    EXPECT_EQ(missing.code, MTLLibraryErrorFileNotFound);

    NSError foreign;
    EXPECT_FALSE(device->newLibraryWithURL(NOT_A_SHADER_LIBRARY, &foreign));
    EXPECT_EQ(foreign.code, MTLLibraryErrorUnsupported);
    std::filesystem::remove_all(empty);
}

TEST(MTLPipelineState, PipelinesCheckTheirFunctions) {
    auto device = MTLCreateSystemDefaultDevice();
    auto library = testShaderLibrary(device);
    MTLRenderPipelineDescriptor d;
    d.label = "test";
    d.vertexFunction = library->newFunctionWithName("clipVertex");
    d.fragmentFunction = library->newFunctionWithName("countingFragment");
    d.colorAttachments[0].pixelFormat = MTLPixelFormatRGBA16Float;
    NSError error;
    auto state = device->newRenderPipelineStateWithDescriptor(d, &error);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->label(), "test");
    EXPECT_EQ(state->colorPixelFormat(), MTLPixelFormatRGBA16Float);

    auto noVertex = d;
    noVertex.vertexFunction = nullptr;
    auto kernelAsFragment = d;
    kernelAsFragment.fragmentFunction = library->newFunctionWithName("gridKernel");
    auto badFormat = d;
    badFormat.colorAttachments[0].pixelFormat = MTLPixelFormatInvalid;
    for (const auto& bad : {noVertex, kernelAsFragment, badFormat}) {
        NSError e;
        EXPECT_FALSE(device->newRenderPipelineStateWithDescriptor(bad, &e));
        EXPECT_EQ(e.domain, MTLLibraryErrorDomain);
        EXPECT_FALSE(e.localizedDescription.empty());
    }

    EXPECT_TRUE(device->newComputePipelineStateWithFunction(library->newFunctionWithName("gridKernel"), &error));
    NSError computeError;
    EXPECT_FALSE(device->newComputePipelineStateWithFunction(library->newFunctionWithName("clipVertex"), &computeError));
    EXPECT_FALSE(device->newComputePipelineStateWithFunction(nullptr, &computeError));
    EXPECT_EQ(computeError.code, MTLLibraryErrorFunctionNotFound);
}
