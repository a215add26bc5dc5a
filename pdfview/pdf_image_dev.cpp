#include "pdfview/pdf_image_dev.h"

#include <Object.h>
//
#include <Dict.h>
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
    Box box{};
    box.x = a > 0 ? nearest(t[4]) : nearest(t[4] + a);
    box.y = b > 0 ? nearest(t[5]) : nearest(t[5] + b);
    box.width = static_cast<int>(std::fabs(a) + 0.5);
    box.height = static_cast<int>(std::fabs(b) + 0.5);
    return box;
}

bool zPDFImageDev::draw_ccitt(GfxState* state, Stream* stream, int height) {
    if (!stream || stream->getKind() != strCCITTFax) return false;
    const FaxParameters fax = fax_parameters(stream);
    const Box box = image_box(state->getCTM());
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
