#pragma once
// Windows' display memory lent to the rasters that draw their frames in place
// (present.cpp keeps the books). Not for use outside platform/.

#include <cstdint>

#include "platform/raster.h"

namespace vxp::detail {

class WindowMemory {
public:
    // The raster draws in `memory` from now on; the memory holds the raster's
    // pixels already, in its layout. A raster lent another window's memory
    // gives that up.
    static void lend(std::uint32_t native_id, Raster& raster, std::uint8_t* memory);
    // The raster drawing in the native window's display memory, if any, moves
    // its pixels back into its own storage: before the memory goes (a size
    // change, a destroyed window) or is overwritten by another frame.
    static void take_back(std::uint32_t native_id);
    // The native window's memory lent to a raster, null when there is none.
    static const Raster* borrower(std::uint32_t native_id);
    // A raster that goes while it draws in lent memory.
    static void forget(Raster& raster);
};

}  // namespace vxp::detail
