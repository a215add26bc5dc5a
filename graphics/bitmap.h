#pragma once
// zBitmapBase: a picture that a surface can draw (plain, stretched or through
// its colour key). The concrete bitmaps belong to the surface family that
// loaded them.

#include "foundation/object.h"
#include "foundation/string.h"

class zBitmapBase : public zObjectBase {
public:
    static constexpr int class_id = 257;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // Always throws: the class is abstract.
    zObjectBase* new_instance(int copy) const override;

    virtual int get_width() const = 0;
    virtual int get_height() const = 0;
};
