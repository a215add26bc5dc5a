// The program: starts the display (or, without one, runs headless), makes the
// embedded sounds playable and hands over to the application shell.

#include <cstdio>
#include <string>

#include "app/application.h"
#include "app/bookmark_view.h"
#include "app/browse_view.h"
#include "app/credits_view.h"
#include "app/goto_popup.h"
#include "app/main_window.h"
#include "app/options_view.h"
#include "app/ribbon_popup.h"
#include "app/search_view.h"
#include "app/splash.h"
#include "app/view_options_popup.h"
#include "app/welcome_view.h"
#include "platform/audio.h"
#include "platform/cursor.h"
#include "platform/native_backend.h"
#include "resources/resources.h"
#include "system/application.h"
#include "system/sound.h"

namespace {

bool program_wave(std::uint16_t id, const unsigned char** data, std::uint32_t* size) {
    return find_resource(zResourceKind::wave, id, data, size);
}

// The skin's cursors, monochrome and colour pairs.
void register_program_cursors() {
    // The range is tried as a whole; an id without a resource is skipped, so gaps do no harm.
    for (std::uint16_t id = 148; id <= 163; ++id) {
        const unsigned char* data = nullptr;
        std::uint32_t size = 0;
        if (find_resource(zResourceKind::cursor, id, &data, &size))
            vxp::register_program_cursor(id, data, size);
    }
}

// Every view the main window builds besides its own page view.
void install_view_makers() {
    // The page view has no entry here because the main window constructs it directly.
    set_view_maker(zVXViewKind::search, &make_search_view);
    set_view_maker(zVXViewKind::bookmarks, &make_bookmark_view);
    set_view_maker(zVXViewKind::browse, &make_browse_view);
    set_view_maker(zVXViewKind::go_to, &make_goto_popup);
    set_view_maker(zVXViewKind::view_options, &make_view_options_popup);
    set_view_maker(zVXViewKind::ribbon, &make_ribbon_popup);
    set_view_maker(zVXViewKind::welcome, &make_welcome_view);
    set_view_maker(zVXViewKind::credits, &make_credits_view);
    set_view_maker(zVXViewKind::options, &make_options_view);
}

}  // namespace

int main(int argc, char** argv) {
    std::string command_line;
    // Starts at 1 to leave out the program's own name. The arguments are joined with single
    // blanks, so "-a" and "b" become "-a b".
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
    std::string error;
    // Failure is not fatal: the reason goes to stderr and start-up carries on without windows.
    if (!vxp::start_native_backend(&error))
        std::fprintf(stderr, "VellixArchive: no display (%s); running without windows\n",
                     error.c_str());
    register_program_cursors();
    // The lookup and the makers must be in place before vx_entry, because the application runs
    // inside that call and anything installed afterwards would come too late for it.
    set_wave_lookup(&program_wave);
    set_startup_window_maker(&make_intro_window);
    set_main_window_maker(&make_main_window);
    install_view_makers();
    // Its address, not its value, is what vx_entry receives. Being static, it stays valid for the
    // whole run.
    static const char instance_tag = 0;
    const int code =
        vx_entry(&instance_tag, zString(command_line.c_str()),
                 [](zApplication& application) { return application_main(application); });
    // Cleared once the application has returned. The order then mirrors start-up: audio stops
    // while the backend is still running, and the backend goes last.
    set_wave_lookup(nullptr);
    vxp::stop_audio();
    vxp::stop_native_backend();
    return code;
}
