/*
 * Finds an embedded resource by walking the build's table in order until both id and kind match,
 * so the first such entry wins and the caller gets a pointer to the embedded bytes, not a copy.
 */
#include "resources/resources.h"

#include <cstring>

#include "resources/resources_table.h"

namespace {

const char* kind_name(zResourceKind kind) {
    switch (kind) {
        case zResourceKind::wave:
            return "WAVE";
        case zResourceKind::cursor:
            return "CURSOR";
        case zResourceKind::icon:
            return "ICON";
    }
    return "";
}

}  // namespace

bool find_resource(zResourceKind kind, std::uint16_t id, const unsigned char** data,
                   std::uint32_t* size) {
    const char* name = kind_name(kind);
    for (unsigned i = 0; i < vx_resource_count; ++i) {
        const zResourceEntry& entry = vx_resource_table[i];
        if (entry.id != id || std::strcmp(entry.kind, name) != 0) continue;
        *data = entry.begin;
        *size = static_cast<std::uint32_t>(entry.end - entry.begin);
        return true;
    }
    // Both outputs still hold what the caller put there.
    return false;
}
