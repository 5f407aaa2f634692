#include "Vision/engine/LandmarksAhead.h"

#include <exception>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <xxhash.h>

namespace vn {
namespace {

// Where an answer's pixels lie and how they are turned upright.
struct Picture {
    const unsigned char* data = nullptr;
    std::size_t step = 0;
    cv::Size size;
    int type = 0;
    CGImagePropertyOrientation orientation = kCGImagePropertyOrientationUp;
    bool operator==(const Picture&) const = default;
};

Picture pictureOf(const UprightImage& image) {
    const cv::Mat& stored = image.stored();
    return {stored.data, stored.step, stored.size(), stored.type(), image.orientation()};
}

// A digest of the stored pixels under `rects`.
XXH64_hash_t digest(const UprightImage& image, const std::vector<cv::Rect>& rects) {
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    if (!state || XXH3_64bits_reset(state.get()) != XXH_OK) throw std::bad_alloc();
    for (const cv::Rect& rect : rects) {
        const cv::Mat pixels = image.storedRegion(rect);
        for (int y = 0; y < pixels.rows; ++y)
            XXH3_64bits_update(state.get(), pixels.ptr(y), pixels.cols * pixels.elemSize());
    }
    return XXH3_64bits_digest(state.get());
}

}  // namespace

struct LandmarksAhead::Batch {
    struct Face {
        cv::Rect2d box;
        FacePoints68 points{};
        std::vector<cv::Rect> read;
        XXH64_hash_t pixels = 0;
        bool answered = false;  // false after a failure: the call that asks answers it itself

        void answer(const Answer& answer, UprightImage& image) {
            try {
                points = answer(image, box, read);
                pixels = digest(image, read);
                answered = true;
            } catch (...) {
            }
        }
    };

    Picture picture;
    std::vector<Face> faces;
    std::once_flag answered;

    Face* find(const cv::Rect2d& box) {
        for (Face& face : faces)
            if (face.box == box) return &face;
        return nullptr;
    }
};

LandmarksAhead::LandmarksAhead(Answer answer) : answer_(std::move(answer)) {}
LandmarksAhead::~LandmarksAhead() = default;

void LandmarksAhead::expect(const UprightImage& image, std::vector<cv::Rect2d> faceBoxes) {
    std::shared_ptr<Batch> batch;
    if (!faceBoxes.empty()) {
        batch = std::make_shared<Batch>();
        batch->picture = pictureOf(image);
        for (const cv::Rect2d& box : faceBoxes) batch->faces.push_back({box});
    }
    std::lock_guard lock(mutex_);
    batch_ = std::move(batch);
}

FacePoints68 LandmarksAhead::landmarks(UprightImage& image, const cv::Rect2d& faceBox) {
    std::shared_ptr<Batch> batch;
    {
        std::lock_guard lock(mutex_);
        batch = batch_;
    }
    Batch::Face* face = batch && batch->picture == pictureOf(image) ? batch->find(faceBox) : nullptr;
    std::vector<cv::Rect> read;
    if (!face) return answer_(image, faceBox, read);

    bool answeredHere = false;
    std::call_once(batch->answered, [&] {
        answeredHere = true;
        // Isolated: while it waits, this thread must not take up another call that waits for this batch.
        tbb::this_task_arena::isolate([&] {
            tbb::parallel_for(std::size_t{0}, batch->faces.size(),
                              [&](std::size_t i) { batch->faces[i].answer(answer_, image); });
        });
    });
    if (face->answered && (answeredHere || digest(image, face->read) == face->pixels)) return face->points;
    return answer_(image, faceBox, read);
}

}  // namespace vn
