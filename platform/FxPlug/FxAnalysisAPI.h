// The host's analysis interface: the state of an effect's analysis and the request to run one.
#pragma once

#include "Foundation/NSObject.h"
#include "FxPlug/FxTypes.h"
#include "FxPlug/PROAPIAccessing.h"

class FxAnalysisAPI : public virtual FxHostAPI {
public:
    static constexpr Protocol protocol{"FxAnalysisAPI"};

    virtual FxAnalysisState analysisStateForEffect() = 0;
    // Asks the host to run a forward analysis pass over the effect's clip. NO with *error set
    // when the host refuses.
    virtual bool startForwardAnalysis(FxAnalysisLocation location, NSError* error) = 0;
};
