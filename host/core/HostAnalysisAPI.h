// FxAnalysisAPI for one effect instance. startForwardAnalysis only records the request (state 1);
// the host runs the pass with runRequestedAnalysis once the plug-in's call has returned, as a
// real host does, so the plug-in never re-enters its own analysis code from inside the request
// (its analysis lock is not recursive). States: 0 not requested, 1 requested, 2 running,
// 3 completed; a pass that fails or is cancelled goes back to 0.
//
// Thread safety: the state and the request may be read and made from any thread;
// runRequestedAnalysis runs one pass at a time on the calling thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "Foundation/NSObject.h"
#include "FxPlug/FxAnalysisAPI.h"
#include "host/core/AnalysisPass.h"
#include "host/core/FrameSource.h"

class HostAnalysisAPI : public FxAnalysisAPI {
public:
    // The effect whose analysis this is (held weakly: the effect holds the host's manager).
    void setEffect(std::weak_ptr<NSObject> effect);
    // What a pass reads; without it a request is refused.
    void setClip(ClipOpener opener);

    FxAnalysisState analysisStateForEffect() override;
    // YES and state 1 when a clip is set and no pass is requested or running; else NO with the
    // reason in *error.
    bool startForwardAnalysis(FxAnalysisLocation location, NSError* error) override;

    // Runs the requested pass; nothing when none was requested.
    std::optional<AnalysisPassResult> runRequestedAnalysis(const AnalysisPassOptions& options = {});

private:
    std::mutex mutex_;
    std::weak_ptr<NSObject> effect_;
    ClipOpener clip_;
    FxAnalysisState state_ = kFxAnalysisState_AnalysisNotRequested;
};
