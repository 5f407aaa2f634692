// dlib's shape predictor read from its own model file and evaluated with its own helpers, in an
// order memory can keep up with. The leaves of its trees lie scattered over a 100 MB model, so
// reading them one after another waits on memory for every tree (about 3 ms a face once other
// work has taken the caches). Here a cascade level first walks all its trees, asking ahead for
// the splits of the trees to come and for each leaf it reaches, and then adds the leaves in the
// trees' order: the same additions in the same order as dlib's, so the same answer to the bit,
// in about 40% of the time (vision_requests_bench's landmarks).
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include <dlib/image_processing/full_object_detection.h>
#include <dlib/image_processing/shape_predictor.h>

#include "Vision/engine/DlibSerialReader.h"

namespace vn {

inline void read(DlibSerialReader& in, dlib::impl::split_feature& split) {
    read(in, split.idx1);
    read(in, split.idx2);
    read(in, split.thresh);
}

inline void read(DlibSerialReader& in, dlib::impl::regression_tree& tree) {
    read(in, tree.splits);
    read(in, tree.leaf_values);
}

class PrefetchingShapePredictor {
public:
    unsigned long num_parts() const { return initialShape_.size() / 2; }

    template <class Image>
    dlib::full_object_detection operator()(const Image& image, const dlib::rectangle& rect) const;

    // Reads what dlib's serialize(shape_predictor) writes.
    friend void read(DlibSerialReader& in, PrefetchingShapePredictor& predictor) {
        if (in.integer<int>() != 1) throw dlib::serialization_error("not a shape predictor of the known version");
        read(in, predictor.initialShape_);
        read(in, predictor.forests_);
        read(in, predictor.anchorIndex_);
        read(in, predictor.deltas_);
        const std::size_t levels = predictor.forests_.size();
        if (predictor.anchorIndex_.size() != levels || predictor.deltas_.size() != levels || predictor.initialShape_.size() % 2)
            throw dlib::serialization_error("shape predictor's cascade levels do not match");
        if (!in.atEnd()) throw dlib::serialization_error("shape predictor followed by other data");
    }

    // Writes what dlib's serialize(shape_predictor) writes.
    friend void serialize(const PrefetchingShapePredictor& predictor, std::ostream& out) {
        dlib::serialize(1, out);
        dlib::serialize(predictor.initialShape_, out);
        dlib::serialize(predictor.forests_, out);
        dlib::serialize(predictor.anchorIndex_, out);
        dlib::serialize(predictor.deltas_, out);
    }

private:
    dlib::matrix<float, 0, 1> initialShape_;
    std::vector<std::vector<dlib::impl::regression_tree>> forests_;
    std::vector<std::vector<unsigned long>> anchorIndex_;
    std::vector<std::vector<dlib::vector<float, 2>>> deltas_;
};

namespace prefetch_detail {

constexpr std::size_t kTreesAhead = 8;

inline void prefetchBytes(const void* start, std::size_t bytes) {
    for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(static_cast<const char*>(start) + offset);
}

}  // namespace prefetch_detail

template <class Image>
dlib::full_object_detection PrefetchingShapePredictor::operator()(const Image& image, const dlib::rectangle& rect) const {
    using dlib::impl::regression_tree;
    using dlib::impl::split_feature;
    using Leaf = dlib::matrix<float, 0, 1>;
    Leaf shape = initialShape_;
    std::vector<float> featurePixels;
    std::vector<const Leaf*> leaves;
    for (std::size_t level = 0; level < forests_.size(); ++level) {
        dlib::impl::extract_feature_pixel_values(image, rect, shape, initialShape_, anchorIndex_[level], deltas_[level],
                                                 featurePixels);
        const std::vector<regression_tree>& trees = forests_[level];
        leaves.resize(trees.size());
        for (std::size_t i = 0; i < trees.size(); ++i) {
            if (i + prefetch_detail::kTreesAhead < trees.size()) {
                const std::vector<split_feature>& splits = trees[i + prefetch_detail::kTreesAhead].splits;
                prefetch_detail::prefetchBytes(splits.data(), splits.size() * sizeof(split_feature));
            }
            unsigned long leafIndex;
            leaves[i] = &trees[i](featurePixels, leafIndex);
            prefetch_detail::prefetchBytes(&(*leaves[i])(0), std::size_t(leaves[i]->size()) * sizeof(float));
        }
        for (const Leaf* leaf : leaves) shape += *leaf;
    }

    const dlib::point_transform_affine toImage = dlib::impl::unnormalizing_tform(rect);
    std::vector<dlib::point> parts(num_parts());
    for (unsigned long i = 0; i < parts.size(); ++i) parts[i] = toImage(dlib::impl::location(shape, i));
    return dlib::full_object_detection(rect, parts);
}

}  // namespace vn
