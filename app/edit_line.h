#pragma once
// zVXEditLine: the program's edit line. Escape and Enter behave the same whatever the base's
// revert-on-Escape flag says: Escape runs its function and then puts back the text of the last
// Enter (or of construction); Enter runs its function and then forgets the history, so that
// text becomes the one Escape returns to.

#include "gadgets/edit_line.h"

class zVXEditLine : public zEditLine {
public:
    explicit zVXEditLine(const zEditLineSettings& settings);
    zVXEditLine(const zVXEditLine& other) = default;

    zObjectBase* new_instance(int copy) const override;

    void on_escape() override;
    void on_enter() override;
};
