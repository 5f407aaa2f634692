// What a plug-in implements: the effect, the analyser and the custom-parameter view host.
// The host holds the principal as an NSObject and asks it for each protocol with dynamic_cast;
// it may call one instance from several threads when the effect declares itself thread-safe.
// Every entry returns whether it succeeded; error out-pointers may be null.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreMedia/CMTime.h"
#include "Foundation/NSObject.h"
#include "Foundation/PlistValue.h"
#include "FxPlug/FxImageTile.h"
#include "FxPlug/FxTypes.h"

class NSView;
using FxImageTileList = std::vector<std::shared_ptr<FxImageTile>>;

class FxTileableEffect {
public:
    virtual ~FxTileableEffect() = default;

    virtual bool properties(NSDictionary* properties, NSError* error) = 0;
    virtual bool addParametersWithError(NSError* error) = 0;
    virtual bool parameterChanged(std::uint32_t parameterID, CMTime time, NSError* error) {
        (void)parameterID, (void)time, (void)error;
        return true;
    }
    virtual bool finishInitialSetup(NSError* error) {
        (void)error;
        return true;
    }
    virtual bool pluginState(std::optional<NSData>* pluginState, CMTime renderTime, FxQuality quality,
                             NSError* error) = 0;
    virtual bool destinationImageRect(FxRect* destinationImageRect, const FxImageTileList& sourceImages,
                                      const std::shared_ptr<FxImageTile>& destinationImage,
                                      const std::optional<NSData>& pluginState, CMTime renderTime,
                                      NSError* error) = 0;
    virtual bool sourceTileRect(FxRect* sourceTileRect, std::uint32_t sourceImageIndex,
                                const FxImageTileList& sourceImages, FxRect destinationTileRect,
                                const std::shared_ptr<FxImageTile>& destinationImage,
                                const std::optional<NSData>& pluginState, CMTime renderTime, NSError* error) = 0;
    virtual bool renderDestinationImage(const std::shared_ptr<FxImageTile>& destinationImage,
                                        const FxImageTileList& sourceImages,
                                        const std::optional<NSData>& pluginState, CMTime renderTime,
                                        NSError* error) = 0;
    // The class name of a custom parameter's values ("NSDictionary", "NSNull", ...).
    virtual std::string classForCustomParameterID(std::uint32_t parameterID) {
        (void)parameterID;
        return "NSNull";
    }
};

class FxAnalyzer {
public:
    virtual ~FxAnalyzer() = default;

    virtual bool desiredAnalysisTimeRange(CMTimeRange* desiredRange, CMTimeRange inputTimeRange,
                                          NSError* error) = 0;
    virtual bool setupAnalysisForTimeRange(CMTimeRange analysisRange, CMTime frameDuration, NSError* error) = 0;
    virtual bool analyzeFrame(const std::shared_ptr<FxImageTile>& frame, CMTime frameTime, NSError* error) = 0;
    virtual bool cleanupAnalysis(NSError* error) = 0;
};

class FxCustomParameterViewHost_v2 {
public:
    virtual ~FxCustomParameterViewHost_v2() = default;
    virtual std::shared_ptr<NSView> createViewForParameterID(std::uint32_t parameterID) = 0;
};
