#include "pdfview/pdf_image_dev.h"

#include <Object.h>
//
#include <GfxState.h>
#include <Stream.h>

#include <cmath>
#include <exception>

#include "foundation/exceptions.h"
#include "pdfview/pdf_library.h"

namespace {

// v + 0.5 truncated toward zero.
int nearest(double v) {
    return static_cast<int>(v + 0.5);
}

}  // namespace

zPDFImageDev::Box zPDFImageDev::image_box(const double* t) {
    const double a = t[0] + t[2];
    const double b = t[3] + t[1];
    Box box{};
    box.x = a > 0 ? nearest(t[4]) : nearest(t[4] + a);
    box.y = b > 0 ? nearest(t[5]) : nearest(t[5] + b);
    box.width = static_cast<int>(std::fabs(a) + 0.5);
    box.height = static_cast<int>(std::fabs(b) + 0.5);
    return box;
}

bool zPDFImageDev::draw_ccitt(GfxState* state, Stream* stream, int height) {
    // The library exports no type information for its filters: the kind tells.
    if (!stream || stream->getKind() != strCCITTFax) return false;
    auto* fax = static_cast<CCITTFaxStream*>(stream);
    const Box box = image_box(state->getCTM());
    fax->reset();
    ccitt_.create_scale_table(fax, fax->getBlackIs1(), *surface_, fax->getColumns(), box.width,
                              height, box.height + 1, box.x, box.y);
    ccitt_.draw_rows();
    fax->close();
    ++ccitt_images_;
    return true;
}

void zPDFImageDev::drawImage(GfxState* state, Object*, Stream* stream, int, int height,
                             GfxImageColorMap*, bool, const int*, bool) {
    if (zPDFLibrary::latched() || !surface_) return;
    try {
        draw_ccitt(state, stream, height);
    } catch (const zSimpleEx& e) {
        zPDFLibrary::latch(e.get_message().c_str());
    } catch (const std::exception& e) {
        zPDFLibrary::latch(e.what());
    }
}
