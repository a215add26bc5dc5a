#include "pdfview/pdf_image_dev.h"

#include <Object.h>
//
#include <Dict.h>
#include <GfxState.h>
#include <Stream.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/exceptions.h"
#include "pdfview/pdf_library.h"

namespace {

// The fax filter's parameters, from the image's dictionary: the library
// exports no type information for its filters, so the stream itself cannot be
// asked. The filter is the last of the chain (the stream's kind says so).
struct FaxParameters {
    int columns = 1728;
    bool black_is_1 = false;
};

Object lookup(Dict* dict, const char* name, const char* short_name) {
    Object value = dict->lookup(name);
    return value.isNull() ? dict->lookup(short_name) : std::move(value);
}

FaxParameters fax_parameters(Stream* stream) {
    FaxParameters p;
    Dict* dict = stream->getDict();
    if (!dict) return p;
    Object filter = lookup(dict, "Filter", "F");
    Object parms = lookup(dict, "DecodeParms", "DP");
    if (filter.isArray() && filter.arrayGetLength() > 0)
        parms = parms.isArray() && parms.arrayGetLength() == filter.arrayGetLength()
                    ? parms.arrayGet(filter.arrayGetLength() - 1)
                    : Object(objNull);
    if (!parms.isDict()) return p;
    Object columns = parms.dictLookup("Columns");
    if (columns.isInt() && columns.getInt() > 0) p.columns = columns.getInt();
    Object black = parms.dictLookup("BlackIs1");
    if (black.isBool()) p.black_is_1 = black.getBool();
    return p;
}

}  // namespace

zPDFImageDev::Box zPDFImageDev::image_box(const double* t) {
    const double a = t[0] + t[2];
    const double b = t[3] + t[1];
    // The edges are kept within ±2^29 each, so that a box far larger than the
    // page still covers it.
    auto edges = [](double origin, double extent, int* start, int* size) {
        const double first = std::trunc((extent > 0 ? origin : origin + extent) + 0.5);
        const double last = first + std::trunc(std::fabs(extent) + 0.5);
        auto clamp = [](double v) {
            constexpr double limit = 1 << 29;
            return !(v > -limit) ? -limit : v > limit ? limit : v;
        };
        const double from = clamp(first), to = clamp(last);
        *start = static_cast<int>(from);
        *size = static_cast<int>(to - from);
    };
    Box box{};
    edges(t[4], a, &box.x, &box.width);
    edges(t[5], b, &box.y, &box.height);
    return box;
}

bool zPDFImageDev::draw_ccitt(GfxState* state, Stream* stream, int height) {
    if (!stream || stream->getKind() != strCCITTFax) return false;
    const FaxParameters fax = fax_parameters(stream);
    const Box box = image_box(state->getCTM());
    // The renderer's counters cover the whole box: a box far beyond any page
    // (a scan enlarged thousands of times) is not drawn.
    if (box.width > max_ccitt_box || box.height > max_ccitt_box) return true;
    stream->reset();
    ccitt_.create_scale_table(stream, fax.black_is_1, *surface_, fax.columns, box.width, height,
                              box.height + 1, box.x, box.y);
    ccitt_.draw_rows();
    stream->close();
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
