// Any text as a stored path (browse entries and settings hold them): taken
// apart and put together again, it must keep the splitting rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/exceptions.h"
#include "system/path.h"

namespace {

void check_normal(const zString& text) {
    const char* c = text.c_str();
    if (std::strchr(c, '\\') != nullptr || std::strstr(c, "//") != nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096 || std::memchr(data, 0, size) != nullptr) return 0;
    try {
        zString given(reinterpret_cast<const char*>(data), zUInt32(size));
        zDirectoryString text(given);
        check_normal(text);
        zUInt32 start = 0;
        zUInt32 end = 0;
        if (text.last_component_span(&start, &end) && (start > end || end > text.length()))
            std::abort();
        (void)text.get_volume();
        (void)text.get_last_component();
        (void)text.is_absolute();
        (void)zPath(given).to_string();
        (void)zFileName(given).to_string();
        (void)zVolume(given).to_string();
        zDirectoryString cut(text);
        // Each cut drops a component: the text's length bounds the walk.
        for (zUInt32 i = 0; i <= text.length() && cut.length() > 1; ++i) {
            zUInt32 before = cut.length();
            cut.cut_to_directory();
            check_normal(cut);
            if (cut.length() > 0 && cut[cut.length() - 1] != '/') std::abort();
            if (cut.length() >= before && cut.length() > 1) std::abort();
        }
        zDirectoryString ends(text);
        ends.ensure_leading_backslash();
        ends.ensure_trailing_backslash();
        check_normal(ends);
    } catch (const zExceptionBase&) {
    }
    return 0;
}
