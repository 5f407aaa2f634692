#include "host/core/HostAPIManager.h"

#include "host/core/HostParameterCreationAPI.h"
#include "host/core/HostParameterRetrievalAPI.h"
#include "host/core/HostParameterSettingAPI.h"

HostAPIManager::HostAPIManager(std::shared_ptr<ParameterStore> store, std::shared_ptr<HostAnalysisAPI> analysis,
                               const std::set<std::string>& withheldProtocols) {
    const std::map<std::string, std::shared_ptr<FxHostAPI>, std::less<>> all{
        {FxParameterCreationAPI_v5::protocol.name, std::make_shared<HostParameterCreationAPI>(store)},
        {FxParameterRetrievalAPI_v6::protocol.name, std::make_shared<HostParameterRetrievalAPI>(store)},
        {FxParameterSettingAPI_v5::protocol.name, std::make_shared<HostParameterSettingAPI_v5>(store)},
        {FxParameterSettingAPI_v6::protocol.name, std::make_shared<HostParameterSettingAPI_v6>(store)},
        {FxAnalysisAPI::protocol.name, std::move(analysis)},
    };
    for (const auto& [name, api] : all)
        if (!withheldProtocols.count(name)) interfaces_.emplace(name, api);
}

std::shared_ptr<FxHostAPI> HostAPIManager::apiForProtocol(Protocol protocol) {
    if (!protocol.name) return nullptr;
    auto it = interfaces_.find(std::string_view(protocol.name));
    return it == interfaces_.end() ? nullptr : it->second;
}

std::vector<std::string> HostAPIManager::servedProtocolNames() {
    return {FxParameterCreationAPI_v5::protocol.name, FxParameterRetrievalAPI_v6::protocol.name,
            FxParameterSettingAPI_v5::protocol.name, FxParameterSettingAPI_v6::protocol.name,
            FxAnalysisAPI::protocol.name};
}
