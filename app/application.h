#pragma once
// The application shell: the program's own entry, the shell object that builds
// everything before the main window exists, the shut-down sequence the main
// window runs at its end, and the program-wide services (program directory,
// archive path, settings, the eighteen sounds, the first optical drive).

#include <cstdint>

#include "foundation/object.h"
#include "foundation/string.h"

class zApplication;
class zDataBlock;
class zDictionary;
class zMsSound;
class zVXLoadStatus;
class zVXOptions;
class zVXSearchEngine;

// The eighteen sounds, in the order the shell creates them.
enum class zVXSound {
    start,
    exit,
    click,
    search_mode,
    toggle,
    list_open,
    list_choose,
    page_back,
    step_forward,
    page_forward,
    step_back,
    sound_141,
    sound_142,
    open_issue,
    search_start,
    sound_126,
    search_stop,
    search_done,
};
inline constexpr int vx_sound_count = 18;
// The WAVE resource id of each sound, by zVXSound.
extern const std::uint16_t vx_sound_resource_ids[vx_sound_count];

// The splash window as start-up sees it: made before the sounds, told the load's
// status lines, and handed to the main window (which deletes it). Until a main
// window exists the start-up deletes it itself.
class zVXStartupWindow {
public:
    virtual ~zVXStartupWindow();
    // The load's status sink (the search engine reports to it).
    virtual zVXLoadStatus* get_load_status() = 0;
};

// Makes the splash window (shown centred with its first status line); null when
// none is installed (tests). Answers the previous maker.
using zVXStartupWindowMaker = zVXStartupWindow* (*)();
zVXStartupWindowMaker set_startup_window_maker(zVXStartupWindowMaker maker);

// The main window's part of start-up: takes the splash window (and owns it from
// then on) and the search engine (owned by the main window too); answers false
// when it made no window, in which case the start-up deletes both and quits.
// Unset, start-up shows the splash, then closes cleanly.
using zVXMainWindowMaker = bool (*)(zVXStartupWindow* splash, zVXSearchEngine* engine);
zVXMainWindowMaker set_main_window_maker(zVXMainWindowMaker maker);

class zVellixArchive : public zObjectBase {
public:
    static constexpr int class_id = 18010;
    // Available physical memory plus swap below this gets the low-memory warning.
    static constexpr std::uint64_t low_memory_threshold = 104857600;

    // Builds the whole application, in order; failures travel out as exceptions.
    explicit zVellixArchive(zApplication& application);
    zVellixArchive(const zVellixArchive&) = delete;
    zVellixArchive& operator=(const zVellixArchive&) = delete;
    // Deletes the sounds; after a start-up that made no main window, also what
    // it made.
    ~zVellixArchive() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a bare instance with only the class identity; other: fails with
    // "zVellixArchive - data in new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

    // The shut-down the main window's destructor runs as its last step: saves
    // the settings, empties the program directory, deletes the settings, clears
    // the globals and quits.
    static void shut_down();

    // The program directory, ending with '/'; every program file is this plus a
    // file name.
    static zString& get_program_directory();
    static zString& get_archive_path();
    static void set_archive_path(const zString& path);
    // The settings dictionary; only while the settings exist.
    static zDictionary& get_options_dictionary();
    static zVXOptions* get_options();
    static void save_options();
    // The root of the first optical drive ending with '/', or "/" when there is
    // none; the caller owns it.
    static zString* find_cdrom_root_new();
    // The data-block factory's converter for the archive's own records.
    static zObjectBase* convert_record_block(const zDataBlock& block, bool* handled);

    // The one shell object; null outside its lifetime and after shut_down.
    static zVellixArchive* get_application_object();
    // The search engine from its load until release_search_engine.
    static zVXSearchEngine* get_search_engine();
    // Deletes the search engine (its owner, the main window, calls this).
    static void release_search_engine();
    // The sound, or null outside the shell object's lifetime.
    static zMsSound* get_sound(zVXSound which);
    // Plays the sound while the "Sounds" setting is on (the start sound always).
    // Answers whether it played.
    static bool play_sound(zVXSound which);

    // Whether start-up handed everything to a main window.
    bool has_main_window() const { return main_window_made_; }

private:
    zVellixArchive() = default;
    void build(zApplication& application);
    void release_unowned();

    bool main_window_made_ = false;
    zVXStartupWindow* splash_ = nullptr;
    zVXSearchEngine* engine_ = nullptr;
};

// The program's entry: takes the framework's application object; answers the
// main loop's result, or 0 when the user declines to start.
int application_main(zApplication& application);
