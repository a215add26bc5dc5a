/*
 * Shows the settings as toggles and edit lines on the right page and writes them back on request.
 * The controls hold a working copy: load fills them from zVXOptions and vx_font_smoothing, and
 * apply carries them back and saves. Since hide calls load again, leaving the view without apply
 * drops the edits. The view owns its controls throughout, while the window lists them only between
 * show and hide, which shown_ records.
 */
#include "app/options_view.h"

#include <cctype>
#include <climits>

#include "app/application.h"
#include "app/call.h"
#include "app/chrome.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/page_view.h"
#include "app/skin.h"
#include "foundation/colour.h"
#include "foundation/exceptions.h"
#include "gadgets/edit_line.h"
#include "gadgets/toggle.h"
#include "graphics/font.h"
#include "pdfview/pdf_gadget.h"
#include "ui/picture.h"

namespace {

const zColour white(255, 255, 255);

bool is_on(const zVXOptions& options, const char* key) {
    // get_text gives an empty string for a missing key, so that counts as off.
    return options.get_text(key) == "on";
}

zString on_off(bool flag) {
    return zString(flag ? "on" : "off");
}

}  // namespace

zVXOptionsView::zVXOptionsView(zVXMainWindow& main_window) : zVXViewBase(main_window) {
    title_ = load_pak_picture(zString("optionsname.bmp"), nullptr);
    centre_ = load_pak_picture(zString("options pgctr.bmp"), nullptr);
    resume_ = make_toggle();
    sounds_toggle_ = make_toggle();
    smoothing_ = make_toggle();
    print_images_ = make_toggle();
    history_line_ = make_line(3, 15);
    results_line_ = make_line(6, 30);
    upgrade_ = make_pak_button(zString("upgrade reg.bmp"), zString("upgrade sel.bmp"),
                               zString("upgrade mo.bmp"));
    ok_ = make_pak_button(zString("ok reg.bmp"), zString("ok sel.bmp"), zString("ok mo.bmp"));
    cancel_ = make_pak_button(zString("cancel reg.bmp"), zString("cancel sel.bmp"),
                              zString("cancel mo.bmp"));
    // The three button actions capture this, so the buttons must not outlive the view; the
    // destructor deletes them.
    upgrade_->set_action(new zVXCall([this] { run_updater(); }));
    ok_->set_action(new zVXCall([this] { apply_and_close(); }));
    cancel_->set_action(new zVXCall([this] { return_to_page_view(); }));
    // Comes last because load uses the toggles and edit lines without null checks.
    load();
}

zVXOptionsView::~zVXOptionsView() {
    zVXMainWindow& window = get_main_window();
    // Keeps the window from holding a pointer to a deleted view.
    if (window.get_current_view() == this) window.set_current_view(nullptr);
    for (zDrawBase* drawable : drawables()) {
        if (drawable == nullptr) continue;
        // Each control leaves the window before it is deleted, so the window never draws a freed
        // object. While the view is hidden there is nothing to remove.
        if (shown_) window.remove_drawable(drawable);
        delete drawable;
    }
}

zString zVXOptionsView::get_class_name() const {
    return zString("zVXOptionsView");
}

zObjectBase* zVXOptionsView::new_instance(int) const {
    // Refuses every request, whatever the argument: a memberwise copy would share the controls
    // that the destructor deletes.
    throw zSimpleEx(zString("zVXOptionsView - data in new_instance not allocated"), 3);
}

zToggle* zVXOptionsView::make_toggle() {
    // Created at 0, 0; layout gives the real position once the view is shown.
    auto* toggle =
        new zToggle(load_pak_picture(zString("toggle blank.bmp"), &white),
                    load_pak_picture(zString("toggle.bmp"), &white), nullptr, nullptr, 0, 0);
    toggle->set_action(new zVXCall([] { zVellixArchive::play_sound(zVXSound::toggle); }));
    return toggle;
}

zEditLine* zVXOptionsView::make_line(int maximum_length, int width) {
    auto* line = new zEditLine(zEditLineSettings(zString(), maximum_length, 0, 0, width, 13,
                                                 zColour::window_text_colour,
                                                 zFont(zString("Times New Roman"), 10)));
    line->set_enter_callback(new zVXCall([] { zVellixArchive::play_sound(zVXSound::click); }));
    return line;
}

std::vector<zDrawBase*> zVXOptionsView::drawables() const {
    // The one list behind adding, removing and deleting, so a new control must be entered here or
    // it is neither shown nor freed. Entries may be null, which is why the callers test them.
    return {title_,     centre_,       resume_,       sounds_toggle_,
            smoothing_, print_images_, history_line_, results_line_,
            upgrade_,   ok_,           cancel_};
}

void zVXOptionsView::show() {
    zVXMainWindow& window = get_main_window();
    // Also prevents the controls from being added to the window a second time.
    if (window.get_current_view() == this) return;
    zVellixArchive::play_sound(zVXSound::click);
    become_current();
    for (zDrawBase* drawable : drawables())
        if (drawable != nullptr) window.add_drawable(drawable);
    // Must be set before layout, which returns at once while the view is not shown.
    shown_ = true;
    layout();
}

void zVXOptionsView::layout() {
    if (!shown_) return;
    zVXMainWindow& window = get_main_window();
    int tile_x = 0, tile_y = 0;
    window.get_page_tile_position(right_page, tile_x, tile_y);
    const zVXPanelGeometry& panel = window.get_panel_geometry();
    if (title_ != nullptr) title_->set_position(tile_x + panel.title_x, tile_y + panel.title_y);

    // The tile's corner is the fallback; when the chrome has the right watermark, its position
    // replaces both values. The centre picture and the rows below hang from this point: at 400,
    // 100 the first toggle lands on 429, 147.
    int cx = tile_x, cy = tile_y;
    if (zVXChrome* chrome = window.get_chrome())
        if (zDrawBase* watermark = chrome->find_piece("watermark right"))
            watermark->get_position(cx, cy);
    if (centre_ != nullptr) centre_->set_position(cx, cy);
    resume_->set_position(cx + 29, cy + 47);
    sounds_toggle_->set_position(cx + 29, cy + 74);
    smoothing_->set_position(cx + 29, cy + 103);
    print_images_->set_position(cx + 29, cy + 131);
    history_line_->set_position(cx + 28, cy + 157);
    results_line_->set_position(cx + 14, cy + 186);

    // The panel's content edges in client coordinates: a tile at 400 with content_x 20 and
    // content_width 300 gives 420 and 720.
    const int left = tile_x + panel.content_x;
    const int right = left + panel.content_width;
    place(upgrade_, -left, 0.9, anchor_start, anchor_start, left_page);
    place(cancel_, -right, 0.9, anchor_end, anchor_start, left_page);
    // Has to follow the placing of cancel_, because its x is derived from where that button ended
    // up.
    place(ok_, -cancel_->get_x(), 0.85, anchor_start, anchor_start, left_page);
}

void zVXOptionsView::hide() {
    // Runs even when the view is not shown. After a cancel it restores the stored values; after
    // apply it shows what was really stored, such as a clamped number.
    load();
    if (!shown_) return;
    shown_ = false;
    zVXMainWindow& window = get_main_window();
    for (zDrawBase* drawable : drawables())
        if (drawable != nullptr) window.remove_drawable(drawable);
}

void zVXOptionsView::close() {
    return_to_page_view();
}

void zVXOptionsView::load() {
    const zVXOptions* options = zVellixArchive::get_options();
    // Without options the controls keep their present state.
    if (options == nullptr) return;
    resume_->set_state(is_on(*options, "Resume") ? 1 : 0);
    sounds_ = is_on(*options, "Sounds") ? 1 : 0;
    sounds_toggle_->set_state(sounds_);
    smoothing_->set_state(vx_font_smoothing != 0 ? 1 : 0);
    print_images_->set_state(is_on(*options, "PrintImages") ? 1 : 0);
    history_line_->set_text(zString(32, "%d", options->get_number("SearchCount")));
    results_line_->set_text(zString(32, "%d", options->get_number("MaxSearch")));
    // Otherwise an undo could bring back text from before this load.
    history_line_->clear_undo();
    results_line_->clear_undo();
}

// Turns typed text into a number from 1 to maximum, or low_default when the result is below 1.
// Empty text, "abc" and "-5" all give low_default, and "25x" counts as 25. Leading blanks are not
// skipped, so " 5" has no leading digits and gives low_default too.
int zVXOptionsView::clamp_setting(const zString& text, int low_default, int maximum) {
    // Leading digits only, as the settings file's numbers are read; a long run stays large.
    const char* at = text.c_str();
    bool negative = false;
    if (*at == '-' || *at == '+') negative = *at++ == '-';
    long long value = 0;
    // The cast matters because isdigit is undefined for negative char values. Once value reaches
    // INT_MAX further digits are ignored; the largest possible result, about 21 thousand million,
    // fits long long and still exceeds any maximum.
    for (; std::isdigit(static_cast<unsigned char>(*at)) != 0; ++at)
        if (value < INT_MAX) value = value * 10 + (*at - '0');
    if (negative) value = -value;
    if (value < 1) return low_default;
    if (value > maximum) return maximum;
    return static_cast<int>(value);
}

void zVXOptionsView::apply() {
    zVXOptions* options = zVellixArchive::get_options();
    if (options == nullptr) return;
    options->set_number("SearchCount", clamp_setting(history_line_->get_text(), history_low_default,
                                                     history_maximum));
    options->set_number("MaxSearch", clamp_setting(results_line_->get_text(), results_low_default,
                                                   results_maximum));
    options->set_text("Resume", on_off(resume_->get_state() != 0));
    options->set_text("Sounds", on_off(sounds_toggle_->get_state() != 0));
    options->set_text("PrintImages", on_off(print_images_->get_state() != 0));
    sounds_ = sounds_toggle_->get_state() != 0 ? 1 : 0;
    // Set before save, which writes FontSmoothing from this global.
    vx_font_smoothing = smoothing_->get_state() != 0 ? 1 : 0;
    if (zVXPDFView* page = get_main_window().get_page_view())
        if (zPDF* gadget = page->get_gadget()) gadget->set_font_smoothing(vx_font_smoothing != 0);
    options->save();
}

void zVXOptionsView::apply_and_close() {
    zVellixArchive::play_sound(zVXSound::click);
    // Must precede hide, whose reload would overwrite the edits before they were stored.
    apply();
    hide();
    if (zVXPDFView* page = get_main_window().get_page_view()) page->show();
}

void zVXOptionsView::return_to_page_view() {
    zVellixArchive::play_sound(zVXSound::click);
    // This is what discards the edits: hide refills the controls from the stored settings.
    hide();
    if (zVXPDFView* page = get_main_window().get_page_view()) page->show();
}

void zVXOptionsView::run_updater() {
    zVellixArchive::play_sound(zVXSound::click);
    // Clears the state of an earlier run before the new updater is given functions that report
    // into the same object.
    updater_wait_.clear();
    // The updater deletes itself once it has reported through one of its functions.
    auto* updater =
        new zUpdaterAPI(zString("VellixArchive"), zString(), updater_wait_.make_exit_function(),
                        updater_wait_.make_finished_function());
    // The updater may already be gone when this returns, so its pointer must not be used
    // afterwards.
    updater->check_for_update();
    zVXMainWindow& window = get_main_window();
    // The callback ticks the window so that it stays alive during the wait. A quit is passed on
    // only after run has returned.
    updater_wait_.run([&window] { window.tick(); });
    if (updater_wait_.is_quit()) window.quit();
}

// Has the zVXViewMaker signature, so it can be registered for the options kind. The caller
// receives ownership of the new view.
zVXViewBase* make_options_view(zVXMainWindow& main_window) {
    return new zVXOptionsView(main_window);
}
