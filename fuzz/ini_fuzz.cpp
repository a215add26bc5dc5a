// Any bytes as an INI file: keys are read from it, and a value written into it
// must read back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/exceptions.h"
#include "fuzz/fuzz_support.h"
#include "system/ini.h"

namespace {

struct Place {
    const char* section;
    const char* key;
};

// The first two entries differ only in letter case and the last has an empty section name. Six
// entries match the fixed 6 that picks the section to delete.
const Place places[] = {{"Settings", "Zoom"}, {"settings", "zoom"}, {"Paths", "Archive"},
                        {"A", "b"},           {"Window", "x y"},    {"", "key"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz_support::write_file("input.ini", data, size);
    try {
        zIni ini{zString(path.c_str())};
        for (const Place& place : places) {
            (void)ini.read_string(zString(place.key), zString(place.section));
            (void)ini.read_int(zString(place.key), zString(place.section));
        }
        // The input's length picks the place, so the same bytes repeat the same test: 8 bytes give
        // 8 % 6 = 2, Paths/Archive, and the deletion further down takes entry 9 % 6 = 3, section
        // A.
        const Place& place = places[size % (sizeof places / sizeof places[0])];
        zString value("written 12");
        // Only a write that reports success has to read back equal; a refused one passes.
        if (ini.write_string(zString(place.key), value, zString(place.section)) &&
            ini.read_string(zString(place.key), zString(place.section)) != value)
            std::abort();
        (void)ini.read_int(zString("Count"), 7, zString(place.section));
        (void)ini.delete_section(zString(places[(size + 1) % 6].section));
    } catch (const zExceptionBase&) {
    }
    return 0;
}
