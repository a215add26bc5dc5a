/*
 * Implements a bitmap that owns its pixels in a raster context and caches that context's size.
 * Copying, directly or through new_instance(1), allocates a second raster of the same format and
 * duplicates the pixels, so a copy never shares its source's context.
 */
#include "graphics/bitmap.h"

#include <algorithm>
#include <new>
#include <utility>

#include "foundation/class_registry.h"
#include "platform/raster.h"

VX_REGISTER_CLASS(257, 3);

zString zBitmapBase::get_class_name() const {
    return zString("zBitmapBase");
}

zObjectBase* zBitmapBase::new_instance(int) const {
    throw_abstract_new_instance("zBitmapBase");
}

VX_REGISTER_CLASS(26, 257);

zBitmap::zBitmap() = default;

// The parameter is empty after the move, so width_ and height_ read the context_ member. This
// works because context_ is declared before them in the class; members initialise in declaration
// order.
zBitmap::zBitmap(const zString& name, std::unique_ptr<vxp::Raster> context, bool has_colour_key,
                 std::uint32_t colour_key)
    : name_(name),
      context_(std::move(context)),
      has_colour_key_(has_colour_key ? 1 : 0),
      colour_key_(colour_key),
      width_(context_ ? context_->width() : 0),
      height_(context_ ? context_->height() : 0) {}

zBitmap::zBitmap(const zBitmap& other)
    : zBitmapBase(other),
      name_(other.name_),
      has_colour_key_(other.has_colour_key_),
      colour_key_(other.colour_key_),
      width_(other.width_),
      height_(other.height_) {
    if (!other.context_) return;
    const vxp::Raster& from = *other.context_;
    context_ =
        vxp::Raster::create(from.width(), from.height(), from.bits_per_pixel(), &from.format());
    if (!context_) throw_new_instance_not_allocated("zBitmap");
    // Copies all rows in one run, which relies on both rasters having the same stride.
    std::copy(from.data(), from.data() + from.stride() * from.height(), context_->data());
}

zBitmap::~zBitmap() = default;

zString zBitmap::get_class_name() const {
    return zString("zBitmap");
}

zObjectBase* zBitmap::new_instance(int copy) const {
    zObjectBase* made = copy == 1 ? new (std::nothrow) zBitmap(*this) : new (std::nothrow) zBitmap;
    if (!made) throw_new_instance_not_allocated("zBitmap");
    return made;
}
