// The file dialogs as GTK 3 choosers. SDL owns the program's windows; GTK gets
// its own connection to the same X display, started at the first dialog, and its
// events are pumped only while a dialog runs (gtk_dialog_run's own loop).

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cctype>
#include <string>

#include "platform/dialogs.h"
#include "platform/native_backend.h"

namespace vxp {

namespace {

bool start_gtk(std::string* error) {
    static int state = 0;  // 0 not tried, 1 running, -1 failed
    if (state == 0) {
        // The program's number formatting stays in the C locale.
        gtk_disable_setlocale();
        // The owner's X window is the dialog's transient parent, so GTK must be on X too.
        gdk_set_allowed_backends("x11");
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    }
    if (state < 0) *error = "GTK could not open the display";
    return state > 0;
}

// The program's names come from CDs and Windows, whose file systems ignore letter
// case; GTK's patterns do not, so each letter matches both cases. "*.*" means
// every file, also one without an extension.
std::string chooser_pattern(const std::string& pattern) {
    if (pattern == "*.*") return "*";
    std::string folded;
    for (char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            folded += '[';
            folded += static_cast<char>(std::tolower(u));
            folded += static_cast<char>(std::toupper(u));
            folded += ']';
        } else {
            folded += c;
        }
    }
    return folded;
}

void flush_gtk_events() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    // A round trip: what was asked of the display (a dialog's unmapping) has
    // been done when this returns.
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}

// A dialog takes the keyboard focus from the program's window. Without a window manager to hand
// it back (and a manager may not, for a dialog that has no owner), the window would get no more
// keys when the dialog goes; so the window that had the focus is made active again.
class FocusReturn {
public:
    FocusReturn() : focus_(get_focus()) {}
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;
    ~FocusReturn() {
        WindowHandle top = focus_;
        while (top && get_parent(top)) top = get_parent(top);
        if (!top || !is_window_visible(top)) return;
        set_window_pos(top, null_window, 0, 0, 0, 0, swp::no_move | swp::no_size | swp::no_zorder);
        if (is_window(focus_)) set_focus(focus_);
    }

private:
    WindowHandle focus_;
};

void set_owner(GtkWidget* dialog, WindowHandle owner) {
    const unsigned long x11_owner = owner ? native_x11_window(owner) : 0;
    if (x11_owner == 0) return;
    gtk_widget_realize(dialog);
    GdkDisplay* display = gtk_widget_get_display(dialog);
    GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, x11_owner);
    if (parent == nullptr) return;
    gdk_window_set_transient_for(gtk_widget_get_window(dialog), parent);
    g_object_unref(parent);
}

// GTK's paper names in the old numbering of paper codes; 0 for the others.
int paper_code(const char* name) {
    static const struct {
        const char* name;
        int code;
    } codes[] = {
        {"na_letter", 1},    {"na_ledger", 4},    {"na_legal", 5},      {"na_invoice", 6},
        {"na_executive", 7}, {"iso_a3", 8},       {"iso_a4", 9},        {"iso_a5", 11},
        {"jis_b4", 12},      {"jis_b5", 13},      {"na_foolscap", 14},  {"na_10x14", 16},
        {"na_11x17", 17},    {"na_number-9", 19}, {"na_number-10", 20}, {"iso_dl", 27},
        {"iso_c5", 28},      {"iso_c3", 29},      {"iso_c4", 30},       {"iso_c6", 31},
        {"iso_b4", 33},      {"iso_b5", 34},      {"iso_b6", 35},       {"na_monarch", 37},
        {"na_personal", 38}, {"iso_a2", 66},
    };
    if (name == nullptr) return 0;
    for (const auto& entry : codes) {
        if (std::string(name) == entry.name) return entry.code;
    }
    return 0;
}

gboolean take_default_printer(GtkPrinter* printer, gpointer data) {
    auto** found = static_cast<GtkPrinter**>(data);
    if (*found != nullptr || !gtk_printer_is_default(printer)) return FALSE;
    *found = GTK_PRINTER(g_object_ref(printer));
    return TRUE;
}

// Where the document goes: the printer by name, or the file that GTK's "Print to
// File" printer was given (the program writes that PDF itself).
void read_destination(GtkPrinter* printer, GtkPrintSettings* chosen, PrintSettings& out) {
    const char* uri = gtk_print_settings_get(chosen, GTK_PRINT_SETTINGS_OUTPUT_URI);
    if (gtk_printer_is_virtual(printer) && uri != nullptr) {
        if (gchar* file = g_filename_from_uri(uri, nullptr, nullptr)) {
            out.output_file = file;
            g_free(file);
        }
        return;
    }
    out.printer = gtk_printer_get_name(printer);
}

void read_paper(GtkPageSetup* setup, GtkPrintSettings* chosen, PrintSettings& out) {
    if (setup != nullptr) {
        out.paper_code = paper_code(gtk_paper_size_get_name(gtk_page_setup_get_paper_size(setup)));
        out.paper_width = gtk_page_setup_get_paper_width(setup, GTK_UNIT_INCH);
        out.paper_height = gtk_page_setup_get_paper_height(setup, GTK_UNIT_INCH);
        out.margin_left = gtk_page_setup_get_left_margin(setup, GTK_UNIT_INCH);
        out.margin_top = gtk_page_setup_get_top_margin(setup, GTK_UNIT_INCH);
        out.margin_right = gtk_page_setup_get_right_margin(setup, GTK_UNIT_INCH);
        out.margin_bottom = gtk_page_setup_get_bottom_margin(setup, GTK_UNIT_INCH);
    }
    if (chosen == nullptr) return;
    const int x = gtk_print_settings_get_resolution_x(chosen);
    const int y = gtk_print_settings_get_resolution_y(chosen);
    if (x > 0 && y > 0) {
        out.resolution_x = x;
        out.resolution_y = y;
    }
}

class GtkDialogs : public DialogBackend {
public:
    PrintDialogAnswer show_print_dialog(const PrintDialogRequest& request) override {
        PrintDialogAnswer answer;
        if (!start_gtk(&answer.error)) {
            answer.outcome = DialogOutcome::failed;
            return answer;
        }
        answer.settings.from_page = request.from_page;
        answer.settings.to_page = request.to_page;
        if (request.use_default) {
            GtkPrinter* printer = nullptr;
            gtk_enumerate_printers(take_default_printer, &printer, nullptr, TRUE);
            if (printer == nullptr) {
                answer.outcome = DialogOutcome::failed;
                answer.error = "no default printer";
                return answer;
            }
            answer.settings.printer = gtk_printer_get_name(printer);
            GtkPageSetup* setup = gtk_printer_get_default_page_size(printer);
            read_paper(setup, nullptr, answer.settings);
            if (setup != nullptr) g_object_unref(setup);
            g_object_unref(printer);
            answer.outcome = DialogOutcome::chosen;
            return answer;
        }

        const FocusReturn focus;
        GtkWidget* dialog = gtk_print_unix_dialog_new("Print", nullptr);
        GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
        GtkPrintSettings* offered = gtk_print_settings_new();
        gtk_print_settings_set_n_copies(offered, 1);
        gtk_print_settings_set_collate(offered, TRUE);
        gtk_print_settings_set_print_pages(offered, GTK_PRINT_PAGES_RANGES);
        GtkPageRange range{request.from_page - 1, request.to_page - 1};
        gtk_print_settings_set_page_ranges(offered, &range, 1);
        gtk_print_unix_dialog_set_settings(print, offered);
        g_object_unref(offered);
        // The program prints the range again for each copy, one whole copy after another:
        // copies work on any printer, the order is always collated (offered ticked above).
        gtk_print_unix_dialog_set_manual_capabilities(
            print, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_GENERATE_PDF |
                                                     GTK_PRINT_CAPABILITY_COPIES));
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        set_owner(dialog, request.owner);

        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
            GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print);
            GtkPrintSettings* chosen = gtk_print_unix_dialog_get_settings(print);
            if (printer != nullptr && chosen != nullptr) {
                PrintSettings& out = answer.settings;
                read_destination(printer, chosen, out);
                read_paper(gtk_print_unix_dialog_get_page_setup(print), chosen, out);
                out.copies = gtk_print_settings_get_n_copies(chosen);
                out.all_pages =
                    gtk_print_settings_get_print_pages(chosen) != GTK_PRINT_PAGES_RANGES;
                int count = 0;
                GtkPageRange* ranges = gtk_print_settings_get_page_ranges(chosen, &count);
                if (!out.all_pages && count > 0) {
                    out.from_page = ranges[0].start + 1;
                    out.to_page = ranges[count - 1].end + 1;
                }
                g_free(ranges);
                answer.outcome = DialogOutcome::chosen;
            }
            if (chosen != nullptr) g_object_unref(chosen);
        }
        gtk_widget_destroy(dialog);
        flush_gtk_events();
        return answer;
    }

    FileDialogAnswer show_file_dialog(const FileDialogRequest& request) override {
        FileDialogAnswer answer;
        if (!start_gtk(&answer.error)) {
            answer.outcome = DialogOutcome::failed;
            return answer;
        }
        const FocusReturn focus;
        const bool open = request.mode == FileDialogMode::open;
        const bool folder = request.mode == FileDialogMode::folder;
        const char* title = folder ? "Select Folder" : open ? "Open" : "Save As";
        if (!request.title.empty()) title = request.title.c_str();
        GtkWidget* dialog =
            gtk_file_chooser_dialog_new(title, nullptr,
                                        folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                        : open ? GTK_FILE_CHOOSER_ACTION_OPEN
                                               : GTK_FILE_CHOOSER_ACTION_SAVE,
                                        "_Cancel", GTK_RESPONSE_CANCEL,
                                        folder ? "_Select"
                                        : open ? "_Open"
                                               : "_Save",
                                        GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        for (const FileFilter& entry : request.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, entry.name.c_str());
            for (const std::string& pattern : entry.patterns) {
                gtk_file_filter_add_pattern(filter, chooser_pattern(pattern).c_str());
            }
            gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes it
        }
        if (!request.initial_folder.empty()) {
            gtk_file_chooser_set_current_folder(chooser, request.initial_folder.c_str());
        }
        gtk_file_chooser_set_select_multiple(chooser, open && request.multiple);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.confirm_overwrite);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        set_owner(dialog, request.owner);

        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            GSList* names = gtk_file_chooser_get_filenames(chooser);
            for (GSList* at = names; at != nullptr; at = at->next) {
                answer.paths.emplace_back(static_cast<const char*>(at->data));
            }
            g_slist_free_full(names, g_free);
            answer.outcome =
                answer.paths.empty() ? DialogOutcome::cancelled : DialogOutcome::chosen;
        }
        gtk_widget_destroy(dialog);
        // The unmapping reaches the display before the program draws again.
        flush_gtk_events();
        return answer;
    }
};

}  // namespace

DialogBackend& gtk_dialogs() {
    static GtkDialogs backend;
    return backend;
}

}  // namespace vxp
