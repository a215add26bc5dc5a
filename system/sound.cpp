/*
 * Plays a WAVE sound by gathering its bytes and handing them to the platform voice with a label
 * naming their source. A nonzero resource id goes through the installed lookup and id 0 through
 * the file name, so the program must install its lookup before a resource sound can play.
 */
#include "system/sound.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "foundation/class_registry.h"
#include "foundation/exceptions.h"
#include "platform/audio.h"
#include "platform/file_system.h"

VX_REGISTER_CLASS(125, 3);

namespace {

std::atomic<zWaveLookup> wave_lookup{nullptr};

}  // namespace

zWaveLookup set_wave_lookup(zWaveLookup lookup) {
    return wave_lookup.exchange(lookup);
}

zMsSound::zMsSound(std::uint16_t resource_id) : resource_id_(resource_id) {}

zMsSound::zMsSound(const zString& file_name) : file_name_(file_name), resource_id_(0) {}

zString zMsSound::get_class_name() const {
    return "zMsSound";
}

zObjectBase* zMsSound::new_instance(int copy) const {
    zMsSound* made = copy == 1 ? new (std::nothrow) zMsSound(*this) : nullptr;
    if (made == nullptr) throw zSimpleEx("zMsSound - data in new_instance not allocated", 3);
    return made;
}

bool zMsSound::play() const {
    if (resource_id_ != 0) {
        // Loaded once, so that a lookup exchanged by another thread cannot turn null between the
        // test and the call.
        const zWaveLookup lookup = wave_lookup.load();
        const unsigned char* data = nullptr;
        std::uint32_t size = 0;
        if (lookup == nullptr || !lookup(resource_id_, &data, &size)) return false;
        return vxp::play_wave(data, size, "resource " + std::to_string(resource_id_));
    }
    std::string bytes;
    if (file_name_.is_empty() || !vxp::fs::read_file(file_name_.c_str(), bytes)) return false;
    // The voice takes a 32-bit size; without this check the cast below would turn 4294967297 bytes
    // into 1.
    if (bytes.size() > UINT32_MAX) return false;
    return vxp::play_wave(reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<std::uint32_t>(bytes.size()),
                          std::string("file ") + file_name_.c_str());
}
