/*
 * Checks a sound's bytes as RIFF WAVE, logs its name, and under the native back end queues its
 * samples on an SDL device. The device is opened at the first sound and kept in shared state for
 * later ones, until a sound in another format or stop_audio closes it. A playback failure doesn't
 * change play_wave's answer, which depends on the byte check alone.
 */
#include "platform/audio.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

#include "platform/native_backend.h"

namespace vxp {
namespace {

std::mutex log_mutex;
std::vector<std::string> sound_log;

struct Device {
    SDL_AudioDeviceID id = 0;
    SDL_AudioSpec spec{};
    bool subsystem = false;
    // Once opening failed there is no device for this run: do not retry per sound.
    bool failed = false;
};
Device device;

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// A RIFF WAVE with a "fmt " and a "data" chunk inside the bytes given.
bool is_wave(const unsigned char* data, std::uint32_t size) {
    if (data == nullptr || size < 12) return false;
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    bool format = false;
    std::uint64_t at = 12;
    // Offsets are 64-bit, so a chunk length near 4 GiB can't wrap past the bounds check.
    while (at + 8 <= size) {
        const std::uint64_t length = le32(data + at + 4);
        if (at + 8 + length > size) return false;
        if (std::memcmp(data + at, "fmt ", 4) == 0) format = length >= 16;
        // The format chunk must come first: a data chunk met before it makes the answer false.
        if (std::memcmp(data + at, "data", 4) == 0) return format;
        // Chunks are padded to even length: one of 5 bytes at 12 puts the next at 12 + 8 + 5 + 1 =
        // 26.
        at += 8 + length + (length & 1);
    }
    return false;
}

bool same_format(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

void play_on_device(const unsigned char* data, std::uint32_t size) {
    if (device.failed) return;
    if (!device.subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            device.failed = true;
            return;
        }
        device.subsystem = true;
    }
    SDL_AudioSpec spec{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The 1 makes SDL close the source, even when loading fails.
    if (source == nullptr || SDL_LoadWAV_RW(source, 1, &spec, &samples, &length) == nullptr) return;
    if (device.id != 0 && !same_format(device.spec, spec)) {
        SDL_CloseAudioDevice(device.id);
        device.id = 0;
    }
    if (device.id == 0) {
        // Allowing no changes keeps device.spec in the sound's own format, which same_format
        // relies on next time; SDL converts for the hardware.
        device.id = SDL_OpenAudioDevice(nullptr, 0, &spec, &device.spec, 0);
        if (device.id == 0) {
            device.failed = true;
            SDL_FreeWAV(samples);
            return;
        }
    }
    // One voice: the new sound replaces whatever is still queued.
    SDL_ClearQueuedAudio(device.id);
    // SDL copies the samples, so they can be freed straight after.
    SDL_QueueAudio(device.id, samples, length);
    // A newly opened device starts paused.
    SDL_PauseAudioDevice(device.id, 0);
    SDL_FreeWAV(samples);
}

}  // namespace

bool play_wave(const unsigned char* data, std::uint32_t size, const std::string& name) {
    if (!is_wave(data, size)) return false;
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        sound_log.push_back(name);
    }
    if (native_backend_active()) play_on_device(data, size);
    return true;
}

std::vector<std::string> played_sounds() {
    std::lock_guard<std::mutex> lock(log_mutex);
    return sound_log;
}

void clear_played_sounds() {
    std::lock_guard<std::mutex> lock(log_mutex);
    sound_log.clear();
}

void stop_audio() {
    if (device.id != 0) SDL_CloseAudioDevice(device.id);
    device.id = 0;
    if (device.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device.subsystem = false;
    // Lets the next sound try to open a device again.
    device.failed = false;
}

}  // namespace vxp
