#pragma once
// zVXIntroWindow: the start-up splash, a borderless window centred on the screen showing
// intro.pak with one status line over it while the program loads. The wait cursor shows while
// it exists. Everything is drawn on the GUI thread: other threads may only ask for a repaint.

#include <atomic>

#include "app/application.h"
#include "archive/search_engine.h"
#include "foundation/string.h"
#include "ui/text.h"
#include "ui/window.h"

class zPicture;

class zVXIntroWindow : public zWindow, public zVXStartupWindow, public zVXLoadStatus {
public:
    static constexpr int class_id = 18019;
    static constexpr int wait_cursor = 32514;
    // The message a repaint request posts; the window draws on taking it.
    static constexpr std::uint32_t repaint_message = vxp::msg::user + 119;

    // Shows program_directory + "intro.pak" centred with "Initializing...". Throws
    // zVXSkinError, leaving no window behind, when the picture is missing or damaged.
    explicit zVXIntroWindow(const zString& program_directory);
    // Memberwise: the copy refers to the same window and owns none of it.
    zVXIntroWindow(const zVXIntroWindow& other);
    // Gives back the cursor and clears the global.
    ~zVXIntroWindow() override;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: a new splash window over the program directory.
    zObjectBase* new_instance(int copy) const override;

    // The new line is drawn at once: the GUI thread is busy loading and takes no messages
    // until it is done. GUI thread only.
    void set_status_text(const zString& text) override;
    zVXLoadStatus* get_load_status() override { return this; }

    // Any thread: asks the GUI thread for a frame; requests before it draws come to one.
    void request_repaint();
    bool is_repaint_requested() const { return repaint_requested_.load(); }

    void on_frame(int elapsed) override;

    zText& get_status() { return *status_; }
    zPicture* get_picture() const { return picture_; }

    // The one splash window while it exists, else null.
    static zVXIntroWindow* get_intro_window();

private:
    zString program_directory_;
    zPicture* picture_ = nullptr;
    zText* status_ = nullptr;
    bool is_copy_ = false;
    std::atomic<bool> repaint_requested_{false};
};

// The splash window as start-up makes it, over the shell's program directory.
zVXStartupWindow* make_intro_window();
