// The observations of the current frame keyed by identifier. Storing under a present identifier
// replaces that entry in place; values come out in first-stored order, so a frame's faces keep
// the order in which they were found.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Foundation/NSUUID.h"
#include "Vision/VNObservation.h"

class FaceObservationMap {
public:
    void store(const NSUUID& uuid, std::shared_ptr<VNFaceObservation> observation) {
        for (auto& entry : entries_)
            if (entry.first == uuid) {
                entry.second = std::move(observation);
                return;
            }
        entries_.emplace_back(uuid, std::move(observation));
    }
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    std::vector<std::shared_ptr<VNFaceObservation>> values() const {
        std::vector<std::shared_ptr<VNFaceObservation>> out;
        for (const auto& entry : entries_) out.push_back(entry.second);
        return out;
    }

private:
    std::vector<std::pair<NSUUID, std::shared_ptr<VNFaceObservation>>> entries_;
};
