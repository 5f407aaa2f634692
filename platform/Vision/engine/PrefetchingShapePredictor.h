// dlib's shape predictor read from its own model file and evaluated as dlib evaluates it (its
// feature pixels, tree walk and additions), in an order memory can keep up with. The leaves of
// its trees lie scattered over a 100 MB model, so reading them one after another waits on memory
// for every tree (about 3 ms a face once other work has taken the caches). Here a cascade level
// first walks all its trees, asking ahead for the splits of the trees to come and for each leaf
// it reaches, and then adds the leaves in the trees' order: the same additions in the same order
// as dlib's, so the same answer to the bit, in about 40% of the time (vision_requests_bench's
// landmarks). All leaves lie in one block that the kernel may back with 2 MB pages: fewer
// page-table walks for the scattered reads, and the block fills with a few hundred page faults
// instead of 25 000 when the model is read.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <vector>

#include <dlib/image_processing/full_object_detection.h>
#include <dlib/image_processing/shape_predictor.h>

#include "Vision/engine/DlibSerialReader.h"

namespace vn {

class PrefetchingShapePredictor {
public:
    PrefetchingShapePredictor();
    ~PrefetchingShapePredictor();

    unsigned long num_parts() const { return initialShape_.size() / 2; }

    template <class Image>
    dlib::full_object_detection operator()(const Image& image, const dlib::rectangle& rect) const;

    // Reads what dlib's serialize(shape_predictor) writes; a model whose parts do not fit together
    // (leaves of another size, an index past what it indexes) is refused.
    friend void read(DlibSerialReader& in, PrefetchingShapePredictor& predictor);
    // Writes what dlib's serialize(shape_predictor) writes.
    friend void serialize(const PrefetchingShapePredictor& predictor, std::ostream& out);

private:
    struct Split {
        unsigned long idx1, idx2;  // the two feature pixels compared
        float thresh;
    };
    // A complete binary tree: node i's children are 2i + 1 and 2i + 2, its leaves follow its splits.
    struct Tree {
        std::size_t firstSplit, splits, firstLeaf;  // splits + 1 leaves
    };
    struct Level {
        std::vector<Split> splits;
        std::vector<Tree> trees;
        std::vector<unsigned long> anchorIndex;
        std::vector<dlib::vector<float, 2>> deltas;
    };
    class LeafBlock;

    std::size_t shapeSize() const { return std::size_t(initialShape_.size()); }
    const float* leaf(std::size_t index) const { return leafValues_ + index * shapeSize(); }

    dlib::matrix<float, 0, 1> initialShape_;
    std::vector<Level> levels_;
    std::unique_ptr<LeafBlock> leaves_;
    const float* leafValues_ = nullptr;  // leaf l: shapeSize() floats from leaf(l)
};

namespace prefetch_detail {

constexpr std::size_t kTreesAhead = 8;

inline void prefetchBytes(const void* start, std::size_t bytes) {
    for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(static_cast<const char*>(start) + offset);
}

}  // namespace prefetch_detail

template <class Image>
dlib::full_object_detection PrefetchingShapePredictor::operator()(const Image& image, const dlib::rectangle& rect) const {
    dlib::matrix<float, 0, 1> shape = initialShape_;
    const std::size_t size = shapeSize();
    std::vector<float> featurePixels;
    std::vector<const float*> reached;
    for (const Level& level : levels_) {
        dlib::impl::extract_feature_pixel_values(image, rect, shape, initialShape_, level.anchorIndex, level.deltas,
                                                 featurePixels);
        reached.resize(level.trees.size());
        for (std::size_t t = 0; t < level.trees.size(); ++t) {
            if (t + prefetch_detail::kTreesAhead < level.trees.size()) {
                const Tree& ahead = level.trees[t + prefetch_detail::kTreesAhead];
                prefetch_detail::prefetchBytes(&level.splits[ahead.firstSplit], ahead.splits * sizeof(Split));
            }
            // dlib's walk: left where the first pixel is brighter by more than the threshold.
            const Tree& tree = level.trees[t];
            const Split* splits = &level.splits[tree.firstSplit];
            std::size_t node = 0;
            while (node < tree.splits) {
                const Split& split = splits[node];
                const bool left = featurePixels[split.idx1] - featurePixels[split.idx2] > split.thresh;
                node = left ? 2 * node + 1 : 2 * node + 2;
            }
            reached[t] = leaf(tree.firstLeaf + node - tree.splits);
            prefetch_detail::prefetchBytes(reached[t], size * sizeof(float));
        }
        for (const float* values : reached)
            for (std::size_t k = 0; k < size; ++k) shape(long(k)) += values[k];
    }

    const dlib::point_transform_affine toImage = dlib::impl::unnormalizing_tform(rect);
    std::vector<dlib::point> parts(num_parts());
    for (unsigned long i = 0; i < parts.size(); ++i) parts[i] = toImage(dlib::impl::location(shape, i));
    return dlib::full_object_detection(rect, parts);
}

}  // namespace vn
