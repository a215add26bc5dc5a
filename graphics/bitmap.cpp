#include "graphics/bitmap.h"

#include "foundation/class_registry.h"

VX_REGISTER_CLASS(257, 3);

zString zBitmapBase::get_class_name() const {
    return zString("zBitmapBase");
}

zObjectBase* zBitmapBase::new_instance(int) const {
    throw_abstract_new_instance("zBitmapBase");
}
