#pragma once
// zPDFImageDev: the library output device's image part, drawing onto one
// surface. CCITT fax images go to the fast bilevel renderer; nothing else is
// drawn yet. The page output device extends it with text, paths and pages.
//
// While the library's error latch is held every operation draws nothing, and
// no exception leaves an operation: a failure is latched instead, which stops
// the page (see pdf_library.h).

#include <OutputDev.h>

#include "pdfview/ccitt_draw.h"

class zSurfaceBase;

class zPDFImageDev : public OutputDev {
public:
    // CCITT images whose box is wider or taller than this are not drawn.
    static constexpr int max_ccitt_box = 1 << 16;

    explicit zPDFImageDev(zSurfaceBase* surface) : surface_(surface) {}

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }

    // Called by the adapter's render loop every 50 operators.
    virtual void yield_hook() {}

    void drawImage(GfxState* state, Object* ref, Stream* stream, int width, int height,
                   GfxImageColorMap* colour_map, bool interpolate, const int* mask_colours,
                   bool inline_image) override;

    zSurfaceBase* get_surface() const { return surface_; }
    void set_surface(zSurfaceBase* surface) { surface_ = surface; }
    // CCITT images drawn since construction (tests).
    int ccitt_images() const { return ccitt_images_; }

    // The image's box in device pixels from the transformation.
    struct Box {
        int x, y, width, height;
    };
    static Box image_box(const double* ctm);

protected:
    // Draws a CCITT image into its box; false when the stream is not one.
    bool draw_ccitt(GfxState* state, Stream* stream, int height);

    zSurfaceBase* surface_;
    zCCITTDraw ccitt_;
    int ccitt_images_ = 0;
};
