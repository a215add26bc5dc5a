// mkskin: makes the viewer's skin, deterministically.
//
//   mkskin --out DIR [--browse PATH]
//
// With --browse, one cover per issue leaf of that browse.db, keyed by the names it stores;
// without, the covers of every issue the sample archive generator knows.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/mkskin/covers.h"
#include "tools/mkskin/skin.h"

namespace {

const char* const usage_line = "usage: mkskin --out DIR [--browse PATH]\n";

int usage(const char* message) {
    std::fprintf(stderr, "mkskin: %s\n%s", message, usage_line);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, browse;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help") {
            std::fputs(usage_line, stdout);
            return 0;
        } else if (arg == "--out" && value) {
            out = value;
            ++i;
        } else if (arg == "--browse" && value) {
            browse = value;
            ++i;
        } else {
            return usage(("unexpected argument " + arg).c_str());
        }
    }
    if (out.empty()) return usage("--out is required");
    try {
        std::vector<mkskin::CoverEntry> covers;
        if (browse.empty()) {
            covers = mkskin::covers_from_issue_record();
        } else {
            std::ifstream in(browse, std::ios::binary);
            if (!in) throw std::runtime_error("cannot read " + browse);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            covers = mkskin::covers_from_browse_db(bytes.str());
        }
        mkskin::write_skin(out, covers);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkskin: %s\n", e.what());
        return 1;
    }
    // Every cairo object is gone by now: the libraries' caches are let go, so that a leak
    // checker sees only our own allocations.
    cairo_debug_reset_static_data();
    FcFini();
    return 0;
}
