/*
 * Reads dlib's shape predictor into the layout that PrefetchingShapePredictor evaluates, and
 * writes it back in dlib's format. read takes the initial shape first. For each cascade level it
 * puts every tree's splits into one vector and every leaf into one shared LeafBlock, then takes
 * the anchor indices and deltas. It checks sizes and indices as it goes, and installs levels and
 * leaves only after all checks pass. serialize walks the same structures in the same order.
 */
#include "Vision/engine/PrefetchingShapePredictor.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace vn {

// Room for a number of floats, reserved and taken only as written, 2 MB pages where the kernel
// grants them (MADV_HUGEPAGE is a hint; without it the pages are ordinary ones).
class PrefetchingShapePredictor::LeafBlock {
public:
    // One extra huge page is mapped so that the start can be rounded up to a 2 MB boundary and
    // still leave floats * 4 bytes; MAP_NORESERVE leaves pages untaken until they are written.
    explicit LeafBlock(std::size_t floats) : capacity_(floats), mapped_(floats * sizeof(float) + kHugePage) {
        start_ = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (start_ == MAP_FAILED) throw std::bad_alloc();
        // This rounds up to the next multiple of 2 MB: a start 4 KB past a boundary moves up by 2
        // MB less 4 KB, inside the extra page.
        const auto at = (reinterpret_cast<std::uintptr_t>(start_) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
        data_ = reinterpret_cast<float*>(at);
        ::madvise(data_, floats * sizeof(float), MADV_HUGEPAGE);
    }
    // The whole mapping is unmapped from its own start, not from the aligned data pointer.
    ~LeafBlock() { ::munmap(start_, mapped_); }
    LeafBlock(const LeafBlock&) = delete;
    LeafBlock& operator=(const LeafBlock&) = delete;

    float* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

private:
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
    std::size_t capacity_, mapped_;
    void* start_ = nullptr;
    float* data_ = nullptr;
};

PrefetchingShapePredictor::PrefetchingShapePredictor() = default;
PrefetchingShapePredictor::~PrefetchingShapePredictor() = default;

void read(DlibSerialReader& in, PrefetchingShapePredictor& predictor) {
    using Level = PrefetchingShapePredictor::Level;
    if (in.integer<int>() != 1) throw dlib::serialization_error("not a shape predictor of the known version");
    read(in, predictor.initialShape_);
    const std::size_t size = predictor.shapeSize();
    // The initial shape holds an x and a y for each point, so its length is even: a 68-point model
    // has 136.
    if (size == 0 || size % 2) throw dlib::serialization_error("shape predictor's initial shape is no list of points");

    // Every float takes two bytes at least (a mantissa and an exponent): the leaves fit in this.
    auto leaves = std::make_unique<PrefetchingShapePredictor::LeafBlock>(in.bytesLeft() / 2);
    std::size_t leafCount = 0;
    std::vector<Level> levels(in.length());
    for (Level& level : levels) {
        level.trees.resize(in.length());
        for (PrefetchingShapePredictor::Tree& tree : level.trees) {
            // The level's splits sit one tree after another, and the leaves of all levels follow
            // one another in the block, so a tree keeps where its splits start, their count and
            // the number of its first leaf.
            tree = {level.splits.size(), in.length(), leafCount};
            for (std::size_t s = 0; s < tree.splits; ++s) {
                const unsigned long idx1 = in.integer<unsigned long>(), idx2 = in.integer<unsigned long>();
                level.splits.push_back({idx1, idx2, in.real()});
            }
            // A tree with n splits must have n + 1 leaves; the walk's final node, minus n, picks
            // one of them.
            if (in.length() != tree.splits + 1)
                throw dlib::serialization_error("shape predictor's tree has leaves for other splits");
            for (std::size_t l = 0; l <= tree.splits; ++l, ++leafCount) {
                if (in.columnLength() != size)
                    throw dlib::serialization_error("shape predictor's leaf is not of its shape's size");
                // This guards the writes below: with 136 floats a leaf, leaf l takes floats 136·l
                // to 136·l + 135 of the block.
                if ((leafCount + 1) * size > leaves->capacity()) DlibSerialReader::fail("more leaves than bytes");
                float* values = leaves->data() + leafCount * size;
                for (std::size_t k = 0; k < size; ++k) values[k] = in.real();
            }
        }
    }
    // The anchor indices and the deltas come as two lists with one entry per level, each after its
    // own count.
    if (in.length() != levels.size()) throw dlib::serialization_error("shape predictor's cascade levels do not match");
    for (Level& level : levels) read(in, level.anchorIndex);
    if (in.length() != levels.size()) throw dlib::serialization_error("shape predictor's cascade levels do not match");
    for (Level& level : levels) read(in, level.deltas);
    if (!in.atEnd()) throw dlib::serialization_error("shape predictor followed by other data");

    // Every index within what it indexes: the evaluation reads without checking.
    for (const Level& level : levels) {
        // There is one delta per feature pixel. An anchor names a point, so it must be below size
        // / 2, and split indices pick feature pixels.
        bool fits = level.anchorIndex.size() == level.deltas.size();
        for (const unsigned long anchor : level.anchorIndex) fits = fits && anchor < size / 2;
        for (const auto& split : level.splits)
            fits = fits && split.idx1 < level.deltas.size() && split.idx2 < level.deltas.size();
        if (!fits) throw dlib::serialization_error("shape predictor's indices point past its features");
    }
    // Levels and leaves are installed only after every check has passed, and leafValues_ then
    // points into the block that predictor now owns.
    predictor.levels_ = std::move(levels);
    predictor.leaves_ = std::move(leaves);
    predictor.leafValues_ = predictor.leaves_->data();
}

void serialize(const PrefetchingShapePredictor& predictor, std::ostream& out) {
    // size is a long so that leaf columns can be written with the negative row count that dlib
    // uses.
    const long size = long(predictor.shapeSize());
    dlib::serialize(1, out);
    dlib::serialize(predictor.initialShape_, out);
    dlib::serialize(static_cast<unsigned long>(predictor.levels_.size()), out);
    for (const auto& level : predictor.levels_) {
        dlib::serialize(static_cast<unsigned long>(level.trees.size()), out);
        for (const auto& tree : level.trees) {
            dlib::serialize(static_cast<unsigned long>(tree.splits), out);
            for (std::size_t s = 0; s < tree.splits; ++s) {
                const auto& split = level.splits[tree.firstSplit + s];
                dlib::serialize(split.idx1, out);
                dlib::serialize(split.idx2, out);
                dlib::serialize(split.thresh, out);
            }
            dlib::serialize(static_cast<unsigned long>(tree.splits + 1), out);
            for (std::size_t l = 0; l <= tree.splits; ++l) {
                // A column as dlib writes one: minus its rows, minus one column, the values.
                dlib::serialize(-size, out);
                dlib::serialize(-1L, out);
                const float* values = predictor.leaf(tree.firstLeaf + l);
                for (long k = 0; k < size; ++k) dlib::serialize(values[k], out);
            }
        }
    }
    // The level count is written again before the anchors and again before the deltas, as read
    // expects.
    dlib::serialize(static_cast<unsigned long>(predictor.levels_.size()), out);
    for (const auto& level : predictor.levels_) dlib::serialize(level.anchorIndex, out);
    dlib::serialize(static_cast<unsigned long>(predictor.levels_.size()), out);
    for (const auto& level : predictor.levels_) dlib::serialize(level.deltas, out);
}

}  // namespace vn
