// The file dialogs as GTK 3 choosers. SDL owns the program's windows; GTK gets
// its own connection to the same X display, started at the first dialog, and its
// events are pumped only while a dialog runs (gtk_dialog_run's own loop).

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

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
}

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

class GtkDialogs : public DialogBackend {
public:
    FileDialogAnswer show_file_dialog(const FileDialogRequest& request) override {
        FileDialogAnswer answer;
        if (!start_gtk(&answer.error)) {
            answer.outcome = DialogOutcome::failed;
            return answer;
        }
        const bool open = request.mode == FileDialogMode::open;
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            open ? "Open" : "Save As", nullptr,
            open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
            GTK_RESPONSE_CANCEL, open ? "_Open" : "_Save", GTK_RESPONSE_ACCEPT, nullptr);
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
