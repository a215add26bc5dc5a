#pragma once
// A font as windows hold it and messages carry it (the wparam of msg::set_font):
// an opaque value naming one face of the text layer, so that the layers below
// the fonts can hold and pass a font on without knowing what it is. The null
// handle stands for the system's own font.

#include <cstdint>

namespace vxp {

class TextFace;

struct FontHandle {
    const TextFace* face = nullptr;
    explicit operator bool() const { return face != nullptr; }
    bool operator==(const FontHandle&) const = default;
};
inline constexpr FontHandle null_font{};

// The handle of a face the text layer made (TextFace::create); the face must
// outlive every holder of the handle.
inline constexpr FontHandle font_handle_of(const TextFace* face) {
    return FontHandle{face};
}

// Handles travel in message parameters at full pointer width.
inline std::uintptr_t font_to_param(FontHandle font) {
    return reinterpret_cast<std::uintptr_t>(font.face);
}
inline FontHandle font_from_param(std::uintptr_t param) {
    return FontHandle{reinterpret_cast<const TextFace*>(param)};
}

}  // namespace vxp
