// intro.pak as start-up shows it: the splash window made from the picture on the headless back
// end, a status line drawn over it, and the window taken down again. Each input starts with a
// fresh window system and picture cache, as each start of the program does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/skin.h"
#include "app/splash.h"
#include "fuzz/app_fuzz_support.h"
#include "graphics/surface.h"
#include "platform/message_queue.h"
#include "platform/present.h"
#include "platform/window_system.h"
#include "ui/mouse.h"
#include "windows/window_class.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app_fuzz::init_file_services();
    vxp::reset_window_system();
    if (!vxp::claim_gui_thread()) std::abort();
    auto window_class = std::make_unique<zWindowClass>(false);
    set_default_window_class(window_class.get());
    init_graphics_system();
    app_fuzz::put_file("intro.pak", data, size);
    const zString directory((app_fuzz::work_directory().string() + "/").c_str());
    try {
        zVXIntroWindow splash(directory);
        splash.set_status_text(zString("Loading Data -\nBrowse Tree..."));
    } catch (const zVXSkinError&) {
    }
    exit_graphics_system();
    set_default_window_class(nullptr);
    window_class.reset();
    vxp::forget_presented_frames();
    reset_mouse_state();
    return 0;
}
