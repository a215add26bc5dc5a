// Any bytes as a sound file played by name: the WAVE check must refuse what is
// not a sound without reading past it.
#include <cstddef>
#include <cstdint>

#include "foundation/exceptions.h"
#include "fuzz/fuzz_support.h"
#include "platform/audio.h"
#include "system/sound.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::open_file_system();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz_support::write_file("input.wav", data, size);
    try {
        (void)zMsSound(zString(path.c_str())).play();
    } catch (const zExceptionBase&) {
    }
    // The log of what played would otherwise grow with every accepted input.
    vxp::clear_played_sounds();
    return 0;
}
