// The host's API manager for one effect instance: hands out the parameter creation, retrieval
// and setting interfaces and the analysis interface by protocol name. Protocols named as
// withheld (and any other name) get no answer, as from a host that lacks them.
// Immutable after construction; apiForProtocol may be called from any thread.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FxPlug/PROAPIAccessing.h"
#include "host/core/HostAnalysisAPI.h"
#include "host/core/ParameterStore.h"

class HostAPIManager : public PROAPIAccessing {
public:
    HostAPIManager(std::shared_ptr<ParameterStore> store, std::shared_ptr<HostAnalysisAPI> analysis,
                   const std::set<std::string>& withheldProtocols = {});

    std::shared_ptr<FxHostAPI> apiForProtocol(Protocol protocol) override;

    // The names of the protocols this host can serve.
    static std::vector<std::string> servedProtocolNames();

private:
    std::map<std::string, std::shared_ptr<FxHostAPI>, std::less<>> interfaces_;
};
