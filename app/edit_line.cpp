/*
 * Lets the base handle Escape or Enter first, then reverts the text or clears the undo history
 * itself.
 */
#include "app/edit_line.h"

#include <memory>

#include "foundation/exceptions.h"

zVXEditLine::zVXEditLine(const zEditLineSettings& settings) : zEditLine(settings) {
    // The base's flag would revert a second time; these overrides do it themselves.
    set_revert_on_escape(false);
}

zObjectBase* zVXEditLine::new_instance(int copy) const {
    if (copy == 1) return new zVXEditLine(*this);
    throw zSimpleEx("zVXEditLine - data in new_instance not allocated", 3);
}

void zVXEditLine::on_escape() {
    // The base's handler may run an action that destroys this line; the shared flag outlives it
    // and is tested before the object is touched again.
    std::shared_ptr<const bool> alive = life();
    zEditLine::on_escape();
    if (*alive) revert();
}

void zVXEditLine::on_enter() {
    std::shared_ptr<const bool> alive = life();
    zEditLine::on_enter();
    if (*alive) clear_undo();
}
