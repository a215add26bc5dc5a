/*
 * Brings the program up and down around one shell object and holds the globals that other code
 * reaches through static calls. The entry point may stop at a low-memory question; otherwise it
 * constructs the shell, runs the main loop and destroys the shell. Construction makes settings,
 * splash, sounds and search engine in that order, then passes splash and engine to the main-window
 * maker. Makers must be installed before that, since construction is when they are read. If no
 * main window results, the shell's destructor does the shut-down that the main window would have
 * run.
 */
#include "app/application.h"

#include <memory>
#include <new>

#include "app/machine.h"
#include "app/options.h"
#include "archive/article.h"
#include "archive/search_engine.h"
#include "foundation/class_registry.h"
#include "foundation/data_block.h"
#include "foundation/exceptions.h"
#include "foundation/values.h"
#include "platform/message_box.h"
#include "system/application.h"
#include "system/sound.h"
#include "ui/mouse.h"

// 18010 repeats zVellixArchive::class_id, so the two have to change together.
VX_REGISTER_CLASS(18010, 3);

// Entries stand in zVXSound order, because get_sound uses the enum value as the index: open_issue
// is 13, so it gets resource 143.
const std::uint16_t vx_sound_resource_ids[vx_sound_count] = {
    129, 130, 117, 125, 127, 119, 118, 124, 123, 122, 120, 141, 142, 143, 144, 126, 146, 147};

namespace {

zVellixArchive* application_object = nullptr;
zVXOptions* settings = nullptr;
zVXSearchEngine* search_engine = nullptr;
zMsSound* sounds[vx_sound_count] = {};
zVXStartupWindowMaker startup_window_maker = nullptr;
zVXMainWindowMaker main_window_maker = nullptr;

// A function-local static is built at first use, so this can be called whatever order the globals
// of different files are set up in.
zString& program_directory() {
    static zString directory;
    return directory;
}

zString& archive_path() {
    static zString path;
    return path;
}

// Used with true while start-up runs; the matching stop is a call with 0 and false, made by build,
// release_unowned and the destructor.
constexpr int start_pump_interval = 250;

// Fits convert_record_block to the signature zDataBlockFunc takes; the third argument is not
// needed.
zObjectBase* convert_entry(const zDataBlock& block, bool* handled, zDataBlockFunc*) {
    return zVellixArchive::convert_record_block(block, handled);
}

// Iterating by reference lets each slot be nulled, so get_sound answers null afterwards and a
// second call deletes nothing. When start-up fails halfway, the slots not yet filled are null, and
// deleting null does nothing.
void delete_sounds() {
    for (zMsSound*& sound : sounds) {
        delete sound;
        sound = nullptr;
    }
}

}  // namespace

zVXStartupWindow::~zVXStartupWindow() = default;

zVXStartupWindowMaker set_startup_window_maker(zVXStartupWindowMaker maker) {
    zVXStartupWindowMaker previous = startup_window_maker;
    startup_window_maker = maker;
    return previous;
}

zVXMainWindowMaker set_main_window_maker(zVXMainWindowMaker maker) {
    zVXMainWindowMaker previous = main_window_maker;
    main_window_maker = maker;
    return previous;
}

// A failure at any step of build ends up here: what exists by then is undone and the same
// exception goes on to the caller.
zVellixArchive::zVellixArchive(zApplication& application) {
    try {
        build(application);
    } catch (...) {
        // The destructor does not run for a half-built object: undo here, views first.
        release_unowned();
        delete_sounds();
        delete settings;
        settings = nullptr;
        program_directory() = zString();
        application_object = nullptr;
        throw;
    }
}

// The order is a chain of needs: the settings file's path starts with the program directory, the
// archive path comes out of the settings, and the engine reports to the splash. application_object
// is set before all of them, so static calls made during the load already find the shell.
void zVellixArchive::build(zApplication& application) {
    application_object = this;
    program_directory() = application.get_module_directory();
    settings = new zVXOptions(program_directory() + zString(zVXOptions::file_name));
    zTime::set_format(zString("%Y-%m-%d"));
    archive_path() = settings->get_text("VellixPath");
    zMouse::apply_cursor(150 + vx_color_cursors);

    if (startup_window_maker != nullptr) splash_ = startup_window_maker();
    pump_messages(true, 0);
    set_pump_interval(start_pump_interval, true, 0);

    for (int i = 0; i < vx_sound_count; ++i) sounds[i] = new zMsSound(vx_sound_resource_ids[i]);
    play_sound(zVXSound::start);

    // The pump timer only asks; the GUI thread answers between the load's steps.
    run_pump_request();
    // Without an installed splash maker the engine is given a null status sink.
    engine_ = new zVXSearchEngine(program_directory(),
                                  splash_ != nullptr ? splash_->get_load_status() : nullptr);
    search_engine = engine_;
    run_pump_request();

    if (main_window_maker != nullptr) {
        // Locals carry the pointers across while the members are cleared before the call. If the
        // maker throws, the constructor's catch then finds nulls and does not delete objects that
        // already belong to the main window.
        zVXStartupWindow* splash = splash_;
        zVXSearchEngine* engine = engine_;
        // The main window owns both from here, also when it fails.
        splash_ = nullptr;
        engine_ = nullptr;
        main_window_made_ = main_window_maker(splash, engine);
        // With a main window the start-up pump is left set; only the path below stops it here.
        if (main_window_made_) return;
    }
    // No main window yet: the splash has been shown over the loaded data; close.
    set_pump_interval(0, false, 0);
    quit();
}

zVellixArchive::~zVellixArchive() {
    // After a shut_down by the main window application_object is null, so this branch does not run
    // a second one. The exit sound comes first because play_sound reads the settings, which
    // shut_down deletes.
    if (!main_window_made_ && application_object == this) {
        // What the main window's destructor would do: the views go before the data
        // they show, then the shut-down.
        play_sound(zVXSound::exit);
        release_unowned();
        shut_down();
    }
    // The start-up pump never outlives the shell, whoever forgot to stop it.
    set_pump_interval(0, false, 0);
    delete_sounds();
    if (application_object == this) application_object = nullptr;
}

// Serves both the failed constructor and the destructor; nulling the members makes a repeated call
// harmless. The global is cleared only when it points to this shell's engine, and before the
// delete, so get_search_engine cannot answer an engine that is being destroyed.
void zVellixArchive::release_unowned() {
    set_pump_interval(0, false, 0);
    delete splash_;
    splash_ = nullptr;
    if (engine_ != nullptr && search_engine == engine_) search_engine = nullptr;
    delete engine_;
    engine_ = nullptr;
}

zString zVellixArchive::get_class_name() const {
    return "zVellixArchive";
}

// The nothrow form turns a failed allocation into null, so it shares the zSimpleEx with an
// unsupported copy value instead of raising std::bad_alloc.
zObjectBase* zVellixArchive::new_instance(int copy) const {
    zVellixArchive* made = copy == 1 ? new (std::nothrow) zVellixArchive() : nullptr;
    if (made == nullptr) throw zSimpleEx("zVellixArchive - data in new_instance not allocated", 3);
    return made;
}

// Saving has to precede the delete, since save_options does nothing once settings is null.
// Clearing application_object also tells the shell's destructor that the shut-down is done.
void zVellixArchive::shut_down() {
    save_options();
    program_directory() = zString();
    delete settings;
    settings = nullptr;
    application_object = nullptr;
    quit();
}

zString& zVellixArchive::get_program_directory() {
    return program_directory();
}

zString& zVellixArchive::get_archive_path() {
    return archive_path();
}

void zVellixArchive::set_archive_path(const zString& path) {
    archive_path() = path;
}

// A reference cannot be null, so a call before the settings exist or after shut_down throws;
// get_options answers null in the same state.
zDictionary& zVellixArchive::get_options_dictionary() {
    if (settings == nullptr) throw zSimpleEx("zVellixArchive - no settings", 3);
    return settings->get_dictionary();
}

zVXOptions* zVellixArchive::get_options() {
    return settings;
}

void zVellixArchive::save_options() {
    if (settings != nullptr) settings->save();
}

zString* zVellixArchive::find_cdrom_root_new() {
    const std::string root = vx_read_optical_root();
    return new zString(root.empty() ? "/" : root.c_str());
}

// A null result with handled false means the block belongs to some other converter. handled is
// written before the object is built, so it already says true if the record's constructor throws.
zObjectBase* zVellixArchive::convert_record_block(const zDataBlock& block, bool* handled) {
    const int id = block.get_block_class_id();
    const bool ours = id == zVXArticle::class_id || id == zVXIssue::class_id;
    if (handled != nullptr) *handled = ours;
    if (id == zVXArticle::class_id) return new zVXArticle(block);
    if (id == zVXIssue::class_id) return new zVXIssue(block);
    return nullptr;
}

zVellixArchive* zVellixArchive::get_application_object() {
    return application_object;
}

zVXSearchEngine* zVellixArchive::get_search_engine() {
    return search_engine;
}

// The global and the shell's own pointer are cleared before the delete, so neither is left
// pointing to the engine. A second call finds null and deletes nothing.
void zVellixArchive::release_search_engine() {
    zVXSearchEngine* engine = search_engine;
    search_engine = nullptr;
    if (application_object != nullptr && application_object->engine_ == engine)
        application_object->engine_ = nullptr;
    delete engine;
}

// The range check covers integers cast to zVXSound; a slot is also null until build has filled it.
zMsSound* zVellixArchive::get_sound(zVXSound which) {
    const int index = static_cast<int>(which);
    if (index < 0 || index >= vx_sound_count) return nullptr;
    return sounds[index];
}

// The start sound skips the settings check. Any other sound needs live settings with "Sounds"
// equal to "on", so it stays silent after shut_down.
bool zVellixArchive::play_sound(zVXSound which) {
    zMsSound* sound = get_sound(which);
    if (sound == nullptr) return false;
    if (which != zVXSound::start &&
        (settings == nullptr || !(settings->get_text("Sounds") == "on")))
        return false;
    return sound->play();
}

int application_main(zApplication& application) {
    // The flag outlives the call, so running the entry again in one process does not register the
    // converter twice.
    static bool converter_added = false;
    if (!converter_added) {
        add_block_converter(new zDataBlockFunc(&convert_entry));
        converter_added = true;
    }
    application.set_major_version(1);
    application.set_minor_version(0);

    zVXMemoryStatus memory;
    if (vx_read_memory(&memory)) {
        // The threshold is 100 times 2^20 bytes, and shifting by 20 gives the same MB for the
        // text. With 60MB of memory and 30MB of swap the total of 90MB brings up the question;
        // exactly 100MB does not. When the memory cannot be read, start-up goes on without asking.
        const std::uint64_t total = memory.physical + memory.swap;
        if (total < zVellixArchive::low_memory_threshold) {
            vxp::BoxRequest box;
            box.caption = "Vellix Magazine Archive: Low Memory Warning";
            box.text = zString(512,
                               "You have %lluMB of memory available.\nYou also have %lluMB of "
                               "swap file space available on your harddrive.\nThis creates a "
                               "combined total of %lluMB available to run programs.\nYou will "
                               "need approximately 100MB free (combined memory and\nharddrive) "
                               "to ensure that the Vellix Magazine Archive will run\n"
                               "successfully.\n\nYou may still proceed, but results may be "
                               "unstable.\n\nDo you wish to continue?",
                               static_cast<unsigned long long>(memory.physical >> 20),
                               static_cast<unsigned long long>(memory.swap >> 20),
                               static_cast<unsigned long long>(total >> 20))
                           .c_str();
            box.icon = vxp::BoxIcon::warning;
            box.buttons = vxp::BoxButtons::yes_no;
            const vxp::BoxChoice choice = vxp::show_message_box(box);
            // Cancel counts as no. The shell does not exist yet, so there are no settings to save
            // on this way out.
            if (choice == vxp::BoxChoice::no || choice == vxp::BoxChoice::cancel) {
                quit();
                return 0;
            }
        }
    }

    // Owned by a unique_ptr, the shell is also destroyed when main_loop throws.
    std::unique_ptr<zVellixArchive> shell(new zVellixArchive(application));
    const int result = main_loop();
    shell.reset();
    return result;
}
