// One step of an image recipe: an immutable node with inputs, an extent and a kernel that fills
// an output rectangle from views of its inputs. Nodes are shared between recipes and images;
// every member is a pure function of the node, so any number of threads may evaluate any node
// at once.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CoreGraphics/CGRectOps.h"
#include "CoreImage/engine/ScratchArena.h"
#include "CoreImage/engine/Tile.h"

class RecipeNode;
struct PixelStore;
using RecipeNodePtr = std::shared_ptr<const RecipeNode>;

class RecipeNode {
public:
    RecipeNode(std::string name, std::vector<RecipeNodePtr> inputs, CGRect extent);
    virtual ~RecipeNode() = default;

    const std::string& name() const { return name_; }
    const std::vector<RecipeNodePtr>& inputs() const { return inputs_; }
    // Outside its extent a node is clear (0, 0, 0, 0).
    const CGRect& extent() const { return extent_; }
    // The pixels that the extent touches; the renderer evaluates the kernel only inside them.
    const PixelRect& pixelExtent() const { return pixelExtent_; }

    // The part of rect (within the extent) outside of which the node is known to be clear,
    // found without evaluating anything; any bounding box of the non-clear pixels will do.
    virtual PixelRect contentBounds(const PixelRect& rect) const;
    bool isClearIn(const PixelRect& rect) const { return contentBounds(rect).empty(); }
    // The same for one component (0 red … 3 alpha), for readers of a single component.
    virtual PixelRect componentBounds(const PixelRect& rect, int) const { return contentBounds(rect); }
    // An input that equals this node pixel for pixel over rect, if any: the renderer then hands
    // that input's pixels on instead of running the kernel.
    virtual std::optional<std::size_t> passthroughInput(const PixelRect& rect) const;
    // Whether every pixel of rect is known, without evaluating anything, to be solid: alpha
    // exactly 1 and every component in [0, 1] and not −0. Over a solid pixel S, S + D·(1 − Sa)
    // is S bit for bit for any solid D, and bilinear mixes of solid pixels are solid. Answers
    // are kept for the calling thread while a SolidityScope is open (see below).
    bool isSolidIn(const PixelRect& rect) const;
    // The input rectangle that the kernel reads to fill rect (empty when it reads nothing).
    virtual PixelRect regionOfInterest(std::size_t input, const PixelRect& rect) const = 0;
    // Fills every pixel of out. out.rect lies inside pixelExtent(); inputs[i] covers
    // regionOfInterest(i, out.rect) exactly. The arena is the calling thread's, for scratch.
    virtual void render(const MutableTile& out, std::span<const TileView> inputs, ScratchArena& arena) const = 0;
    // How far beyond its output rectangle the kernel reads (pixels); used to choose tile sizes.
    virtual std::int64_t reach() const { return 0; }
    // The memory a source node reads its pixels from, if it is one.
    virtual const PixelStore* pixelStore() const { return nullptr; }

protected:
    // isSolidIn without the kept answers; false when unsure. By default what the input that the
    // node hands on over rect says.
    virtual bool solidIn(const PixelRect& rect) const;

private:
    std::string name_;
    std::vector<RecipeNodePtr> inputs_;
    CGRect extent_;
    PixelRect pixelExtent_;
};

// Keeps the answers of isSolidIn on the calling thread while it lives: a recipe asks about the
// same node and rectangle many times while one tile is planned (a chain of n compositings would
// otherwise ask its source 2^n times), and no pixel may change while a recipe is evaluated.
// Scopes nest; the answers found inside one are dropped when it closes.
class SolidityScope {
public:
    SolidityScope();
    ~SolidityScope();
    SolidityScope(const SolidityScope&) = delete;
    SolidityScope& operator=(const SolidityScope&) = delete;

private:
    std::size_t kept_;
};
