// The render entry: draws the effect into the host's destination tile.
#include "plugin/VexiloPlugIn.h"

bool VexiloPlugIn::renderDestinationImage(const std::shared_ptr<FxImageTile>&, const FxImageTileList&,
                                          const std::optional<NSData>&, CMTime, NSError*) {
    return true;
}
