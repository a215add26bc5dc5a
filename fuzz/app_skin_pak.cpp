// vellix.pak as the skin loads it: the dictionary read and checked against the file, then its
// pictures loaded by name at every depth the surfaces take (the skinned controls key them with
// magenta) and drawn as the views draw them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/skin.h"
#include "foundation/colour.h"
#include "foundation/dictionary.h"
#include "foundation/exceptions.h"
#include "fuzz/app_fuzz_support.h"
#include "graphics/bitmap.h"
#include "graphics/surface.h"
#include "ui/picture.h"

namespace {

// Enough to reach every picture of a cut-down skin; a real one is loaded a few at a time.
constexpr zUInt32 pictures_per_input = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    app_fuzz::init_file_services();
    init_graphics_system();
    app_fuzz::put_file("vellix.pak", data, size);
    const zString directory((app_fuzz::work_directory().string() + "/").c_str());
    try {
        load_skin_dictionary(directory);
    } catch (const zVXSkinError&) {
        return 0;
    }
    const zColour magenta(255, 0, 255);
    const zDictionary& dictionary = *get_skin_dictionary();
    for (zUInt32 i = 0; i < dictionary.length() && i < pictures_per_input; ++i) {
        const zString name = dictionary.get_association(i)->get_key()->to_string();
        app_fuzz::DepthSurface surface(app_fuzz::depths[i % 4], 16, 16);
        try {
            zBitmapBase* bitmap = load_pak_bitmap(surface, name, i % 2 ? &magenta : nullptr);
            if (bitmap != nullptr) {
                surface.bitmap(*bitmap, -1, 3);
                surface.bitmap(*bitmap, 2, 2, 9, 5);
            }
            std::unique_ptr<zPicture> picture(load_pak_picture(name, &magenta));
            if (picture != nullptr && picture->attach_surface(&surface)) picture->draw(surface, 0);
        } catch (const zSimpleEx&) {
        }
    }
    delete_skin_dictionary();
    // The bitmap cache keeps every picture for the run; a fresh one for each input.
    exit_graphics_system();
    return 0;
}
