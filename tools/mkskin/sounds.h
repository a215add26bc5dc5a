// Short, quiet, distinct clips for the viewer's sounds.
#pragma once

#include <cstdint>
#include <vector>

namespace mkskin {

constexpr uint32_t kSoundRate = 22050;
// At most a quarter of full scale, so that no clip is loud.
constexpr int kSoundPeak = 8192;

// The samples of the sound with the id (every carried id gives a different clip).
std::vector<int16_t> sound_samples(uint16_t id);

}  // namespace mkskin
