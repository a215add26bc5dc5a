#pragma once
// The scripted dialog back end for printing tests, put back however the test
// ends: the print dialog answers "print to file" on letter paper at 72 dpi (one
// printer pixel a point).

#include <memory>
#include <string>

#include "graphics/print_dialog.h"
#include "graphics/printer_surface.h"
#include "platform/dialogs.h"

namespace pdf_test {

class ScriptedDialogs {
public:
    ScriptedDialogs() : previous_(vxp::set_dialog_backend(&dialogs_)) {}
    ~ScriptedDialogs() { vxp::set_dialog_backend(previous_); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The printer surface the dialog hands out when the user prints pages from
    // to to of a document of the given length into the file pdf.
    std::unique_ptr<zMsPrinterSurface> print_to_file(const std::string& pdf, int from, int to,
                                                     int pages) {
        vxp::PrintSettings s;
        s.output_file = pdf;
        s.all_pages = false;
        s.from_page = from;
        s.to_page = to;
        s.resolution_x = 72;
        s.resolution_y = 72;
        dialogs_.script_print(s);
        zMsPrintDialog dialog(nullptr, false, from, to, 1, pages);
        if (dialog.show_new() == nullptr) return nullptr;
        return dialog.get_surface_new();
    }

private:
    vxp::HeadlessDialogs dialogs_;
    vxp::DialogBackend* previous_;
};

}  // namespace pdf_test
