/*
 * Finds face boxes with the face engine at the request's revision. It returns each box as a face
 * observation normalized to the image, with a new identifier and no landmarks.
 */
#include "Vision/VNDetectFaceRectanglesRequest.h"

#include <string>

#include "Foundation/NSProcessInfo.h"
#include "Vision/engine/ImageGeometry.h"
#include "Vision/engine/PerformContext.h"

VNDetectFaceRectanglesRequest::VNDetectFaceRectanglesRequest(VNRequestCompletionHandler completionHandler)
    : VNRequest(std::move(completionHandler), defaultRevision()) {}

std::size_t VNDetectFaceRectanglesRequest::defaultRevision() {
    // Systems from release 12 on get revision 3, older ones 2.
    return NSProcessInfo::processInfo().isOperatingSystemAtLeastVersion({12, 0, 0}) ? 3 : 2;
}

std::vector<std::shared_ptr<VNObservation>> VNDetectFaceRectanglesRequest::perform(vn::PerformContext& context) {
    // Revisions outside 1-3, 0 included, fail before the engine is called.
    if (revision() < 1 || revision() > 3)
        throw vn::EngineError("face rectangles: unsupported revision " + std::to_string(revision()),
                              VNErrorUnsupportedRevision);
    std::vector<std::shared_ptr<VNObservation>> faces;
    for (const vn::DetectedFace& face :
         context.engines.faces->detectFaces(context.image, revision(), vn::kSmallestFaceToFind))
        faces.push_back(
            VNFaceObservation::make(NSUUID(), vn::normalizedRect(face.box, context.image.size()), face.confidence));
    return faces;
}
