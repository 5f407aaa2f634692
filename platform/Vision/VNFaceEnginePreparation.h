// Of this stand-in only, for a host that is about to analyse: the face engines read their models
// on first use (about a second), which the first frame would wait for. Made before the host opens
// the clip, this reads them on a thread of its own meanwhile; a request that comes first waits for
// what it needs, and a model that cannot be read is reported by the first request that needs it,
// as without it. Going away, it waits for the reading to end.
#pragma once

#include <thread>

class VNFaceEnginePreparation {
public:
    VNFaceEnginePreparation();
    ~VNFaceEnginePreparation();
    VNFaceEnginePreparation(const VNFaceEnginePreparation&) = delete;
    VNFaceEnginePreparation& operator=(const VNFaceEnginePreparation&) = delete;

private:
    std::thread reading_;
};
