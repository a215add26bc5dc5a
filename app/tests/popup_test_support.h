// The popups' and the welcome and credits views' tests: the real main window, headless, with the
// views of this family plugged in and recording views for the others. The archive path is the
// test's own folder, holding the tiny archive's issue 1 and manual and a long document written
// here: sixty blank pages whose outline leads to pages 5, 20 and 40, named as issue 60 so that
// the search index knows it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/chrome.h"
#include "app/credits_view.h"
#include "app/goto_popup.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/ribbon_popup.h"
#include "app/skin.h"
#include "app/tests/main_window_support.h"
#include "app/view_options_popup.h"
#include "app/welcome_view.h"
#include "archive/article.h"
#include "pdfview/pdf_gadget.h"
#include "platform/input.h"
#include "platform/window_system.h"
#include "tools/mkarchive/pdf_writer.h"
#include "ui/draw_group.h"
#include "ui/picture.h"

namespace popup_test {

namespace fs = std::filesystem;

inline constexpr int long_page_count = 60;
inline constexpr const char* long_document = "Vlxq060.pdf";
inline const std::vector<int> long_outline_pages = {5, 20, 40};

// Blank US-letter pages; each outline entry goes to its page, as the issues' entries do.
inline std::string long_pdf(int pages, const std::vector<int>& outline_pages) {
    mkarchive::PdfWriter w;
    const std::uint32_t catalog = w.reserve(), tree = w.reserve(), info = w.reserve(),
                        outlines = w.reserve(), content = w.reserve();
    std::vector<std::uint32_t> page_objects, entries;
    for (int i = 0; i < pages; ++i) page_objects.push_back(w.reserve());
    for (std::size_t i = 0; i < outline_pages.size(); ++i) entries.push_back(w.reserve());
    const auto ref = [](std::uint32_t n) { return std::to_string(n) + " 0 R"; };
    std::string kids;
    for (std::uint32_t page : page_objects) {
        kids += ref(page) + " ";
        w.object(page, "<< /Type /Page /Parent " + ref(tree) +
                           " /MediaBox [0 0 612 792] /Resources << >> /Contents " + ref(content) +
                           " >>");
    }
    w.stream_object(content, "", "");
    w.object(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string body = "<< /Title (Article " + std::to_string(i + 1) + ") /Parent " +
                           ref(outlines) + " /A << /S /GoTo /D [" +
                           ref(page_objects[static_cast<std::size_t>(outline_pages[i] - 1)]) +
                           " /XYZ 0 792 0] >>";
        if (i > 0) body += " /Prev " + ref(entries[i - 1]);
        if (i + 1 < entries.size()) body += " /Next " + ref(entries[i + 1]);
        w.object(entries[i], body + " >>");
    }
    w.object(outlines, "<< /Type /Outlines /First " + ref(entries.front()) + " /Last " +
                           ref(entries.back()) + " /Count " + std::to_string(entries.size()) +
                           " >>");
    w.object(catalog,
             "<< /Type /Catalog /Pages " + ref(tree) + " /Outlines " + ref(outlines) + " >>");
    w.object(info, "<< /Title (Long) >>");
    return w.finish(catalog, info);
}

// A sound as the headless back end logs it.
inline std::string sound_name(zVXSound sound) {
    return "resource " + std::to_string(vx_sound_resource_ids[static_cast<int>(sound)]);
}

class PopupFixture : public main_window_test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        main_window_test::plug_recording_views();
        set_view_maker(zVXViewKind::go_to, &make_goto_popup);
        set_view_maker(zVXViewKind::view_options, &make_view_options_popup);
        set_view_maker(zVXViewKind::ribbon, &make_ribbon_popup);
        set_view_maker(zVXViewKind::welcome, &make_welcome_view);
        set_view_maker(zVXViewKind::credits, &make_credits_view);
        for (const char* name : {"Vlxq001.pdf", "Manual.pdf"})
            fs::copy_file(archive_ / name, fs::path(dir.path()) / name);
        std::ofstream(dir.file(long_document), std::ios::binary)
            << long_pdf(long_page_count, long_outline_pages);
        write_settings("");
    }

    // The settings file before the start, with the test's folder as the archive path.
    void write_settings(const std::string& more) const {
        std::ofstream(ini_path(), std::ios::binary)
            << "[COMMON]\nVellixPath=" << dir.path() << "/\n"
            << more;
    }

    // Opens a document of the archive folder at the page and shows the page view.
    static void open(zVXMainWindow& window, const char* document, int page) {
        zVXPDFView& view = *window.get_page_view();
        const zVXIssue issue(zString(), 1, zString(document), zString(), nullptr);
        ASSERT_TRUE(view.open_issue_record(issue, page)) << document;
        view.show();
        ASSERT_TRUE(window.is_page_view_current());
        ASSERT_EQ(view.get_gadget()->get_current_page(), page);
    }

    static int current_page(zVXMainWindow& window) {
        return window.get_page_view()->get_gadget()->get_current_page();
    }

    // Shows the popup and steps its slide until it is fully open; false when it never opens.
    static bool open_popup(zVXMainWindow& window, zVXViewKind kind) {
        window.show_view(kind);
        auto* popup = dynamic_cast<zVXPopupViewBase*>(window.get_view(kind));
        if (popup == nullptr || popup->get_state() != zVXPopupViewBase::opening) return false;
        for (int step = 0; step < 10 && popup->get_state() == zVXPopupViewBase::opening; ++step)
            popup->draw(zVXPopupViewBase::step_interval);
        return popup->get_extent() == popup->get_full_extent();
    }

    static bool in_window(zVXMainWindow& window, const zDrawBase* drawable) {
        for (zUInt32 i = 0; i < window.get_root().get_count(); ++i)
            if (window.get_root().get_at(i) == drawable) return true;
        return false;
    }

    // A left click through the window's input path at the drawable's middle, in window
    // coordinates.
    static void click(zVXMainWindow& window, const zDrawBase& drawable) {
        int left = 0, top = 0, right = 0, bottom = 0;
        drawable.get_bounds(left, top, right, bottom);
        int wx = (left + right) / 2, wy = (top + bottom) / 2;
        drawable.parent_to_window(wx, wy);
        vxp::input_mouse_move(window.get_window(), wx, wy);
        pump_messages(false, 0);
        vxp::input_mouse_button(window.get_window(), vxp::MouseButton::left, true, wx, wy);
        pump_messages(false, 0);
        vxp::input_mouse_button(window.get_window(), vxp::MouseButton::left, false, wx, wy);
        pump_messages(false, 0);
    }

    // Characters typed into whatever has the keyboard focus.
    static void type(zVXMainWindow& window, const std::string& text) {
        vxp::input_text(window.get_window(), text);
        pump_messages(false, 0);
    }
};

}  // namespace popup_test
