#pragma once
// What the upper readers' harnesses share besides fuzz_support.h: a reporter that keeps quiet,
// a scratch folder emptied between inputs, and surfaces of every depth without a window.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/error_reporter.h"
#include "fuzz/fuzz_support.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "platform/raster.h"

namespace app_fuzz {

// The reports a damaged file raises are findings only when they crash; their text is not.
class QuietReporter : public zErrorReporter {
public:
    int report(const zString&, int) override { return z_answer_continue; }
};

// The harness's scratch folder (each worker process has its own).
inline std::filesystem::path work_directory() {
    std::string dir = fuzz_support::scratch_dir();
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
}

inline std::string put_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    return fuzz_support::write_file(name, data, size);
}

// Empties the folder between inputs: readers that set damaged files aside leave new ones.
inline void clear_work_directory() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(work_directory(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// The window system, file system and quiet reporter, set up once for the whole run.
inline void init_file_services() {
    static const bool done = [] {
        fuzz_support::open_file_system();
        static QuietReporter reporter;
        set_error_reporter(&reporter);
        return true;
    }();
    (void)done;
}

// A kit surface of a depth in the depth's standard layout, with no window behind it.
class DepthSurface : public zSurface {
public:
    DepthSurface(int bits, int width, int height)
        : zSurface(zFont::default_font(), bits, format_of(bits), width, height) {}

private:
    static vxp::PixelFormat format_of(int bits) {
        vxp::PixelFormat f;
        vxp::standard_pixel_format(bits, &f);
        return f;
    }
};

inline constexpr int depths[] = {15, 16, 24, 32};

}  // namespace app_fuzz

// fontconfig keeps its pattern cache for the life of the process, as in the display tests: the
// library's own frames only, never ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
