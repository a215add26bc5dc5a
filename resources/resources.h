#pragma once
// The program's embedded resources (WAVE sounds, cursors, the icon), drawn by
// the skin generator when the program is built.

#include <cstdint>

enum class zResourceKind { wave, cursor, icon };

// The bytes of the resource; false when the program carries none of that kind
// and id.
bool find_resource(zResourceKind kind, std::uint16_t id, const unsigned char** data,
                   std::uint32_t* size);
