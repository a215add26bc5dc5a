#pragma once
// What the gadgets' display smoke tests share: a fixture that starts the native
// back end and the graphics on a private X display and puts both back, and the
// packed colour the screenshots compare against.

#include <gtest/gtest.h>

#include "foundation/colour.h"
#include "graphics/surface.h"
#include "platform/tests/display_test_support.h"
#include "platform/window_system.h"
#include "ui/mouse.h"

namespace gadget_smoke {

inline unsigned rgb(const zColour& c) {
    return static_cast<unsigned>(c.get_red()) << 16 | static_cast<unsigned>(c.get_green()) << 8 |
           c.get_blue();
}

class GadgetsSmoke : public display_test::NativeDisplayTest {
protected:
    void SetUp() override {
        vxp::reset_window_system();
        NativeDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        init_graphics_system();
        reset_mouse_state();
    }
    void TearDown() override {
        reset_mouse_state();
        exit_graphics_system();
        vxp::reset_window_system();
        NativeDisplayTest::TearDown();
    }
};

}  // namespace gadget_smoke
