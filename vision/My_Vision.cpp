#include "vision/My_Vision.h"

#include "Foundation/NSProcessInfo.h"

My_Vision::My_Vision(SB_type_enum type)
    : SB_type(type), sequenceHandler(std::make_shared<VNSequenceRequestHandler>()) {}

std::shared_ptr<My_Vision> My_Vision::make(SB_type_enum type) {
    std::shared_ptr<My_Vision> vision(new My_Vision(type));
    vision->setUpDetectionRequest();  // its completion refers back weakly, so the object must be owned first
    return vision;
}

const std::shared_ptr<VNSequenceRequestHandler>& My_Vision::sequenceRequestHandler() {
    if (!sequenceRequestHandler_) sequenceRequestHandler_ = std::make_shared<VNSequenceRequestHandler>();
    return sequenceRequestHandler_;
}

VNRequestCompletionHandler My_Vision::completion(Completion method) {
    return [weak = weak_from_this(), method = std::move(method)](const std::shared_ptr<VNRequest>& request,
                                                                 const NSError* error) {
        if (auto self = weak.lock()) method(static_cast<My_Vision&>(*self), request, error);
    };
}

void My_Vision::setUpDetectionRequest() {
    auto request = std::make_shared<VNDetectFaceRectanglesRequest>(completion(&My_Vision::detectionCompleted));
    if (NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion({12, 0, 0})) request->setRevision(3);
    detectionRequests = std::vector{request};
    sequenceRequestHandler_ = std::make_shared<VNSequenceRequestHandler>();
}

void My_Vision::handOver(const std::vector<std::shared_ptr<VNFaceObservation>>& observations, CMTime time) {
    if (delegate) delegate->visionDidOutput(observations, time);
}
