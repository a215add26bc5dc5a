#pragma once
// One voice of WAVE sound. Under the native back end the sound goes to SDL's
// audio device; without a device, and on the headless back end, it is only
// logged, which is also what the tests read.

#include <cstdint>
#include <string>
#include <vector>

namespace vxp {

// Checks the bytes as a RIFF WAVE and starts it in place of whatever plays,
// without waiting. Answers false (and plays nothing) for data that is not a
// WAVE sound. The name goes into the log.
bool play_wave(const unsigned char* data, std::uint32_t size, const std::string& name);

// What play_wave accepted, oldest first.
std::vector<std::string> played_sounds();
void clear_played_sounds();

// Closes the audio device, if one was opened.
void stop_audio();

}  // namespace vxp
