#include "tools/mkskin/sounds.h"

#include <cmath>
#include <stdexcept>

namespace mkskin {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Voice {
    double start_hz, end_hz;  // a glide from one pitch to the other
    double ms;
    double second_hz;  // a second note after half the clip (0: none)
    double noise;      // share of a noise burst at the start (clicks)
};

Voice voice_of(uint16_t id) {
    switch (id) {
        case 129:
            return {392, 392, 380, 587, 0};  // start: two rising notes
        case 130:
            return {587, 587, 380, 392, 0};  // exit: the same, falling
        case 117:
            return {1800, 1400, 35, 0, 0.6};  // click
        case 125:
            return {660, 880, 120, 0, 0.1};  // search mode
        case 127:
            return {1200, 1200, 60, 0, 0.3};  // toggle
        case 119:
            return {500, 900, 90, 0, 0.2};  // list opens
        case 118:
            return {900, 500, 90, 0, 0.2};  // list choice
        case 124:
            return {700, 350, 140, 0, 0.5};  // page back: a falling rustle
        case 123:
            return {520, 780, 110, 0, 0};  // step forward
        case 122:
            return {350, 700, 140, 0, 0.5};  // page forward: a rising rustle
        case 120:
            return {780, 520, 110, 0, 0};  // step back
        case 141:
            return {440, 440, 150, 0, 0};
        case 142:
            return {494, 494, 150, 0, 0};
        case 143:
            return {330, 330, 260, 494, 0};  // an issue opens
        case 144:
            return {440, 660, 200, 0, 0};  // search starts
        case 146:
            return {660, 330, 200, 0, 0};  // search stopped
        case 147:
            return {523, 523, 320, 784, 0};  // search done
        default:
            break;
    }
    throw std::invalid_argument("no sound with id " + std::to_string(id));
}

}  // namespace

std::vector<int16_t> sound_samples(uint16_t id) {
    const Voice v = voice_of(id);
    const size_t n = static_cast<size_t>(v.ms * kSoundRate / 1000);
    std::vector<int16_t> out(n);
    double phase = 0;
    uint32_t noise_state = 0x9E3779B9u ^ id;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        double hz = v.start_hz + (v.end_hz - v.start_hz) * t;
        if (v.second_hz > 0 && t >= 0.5) hz = v.second_hz;
        phase += 2 * kPi * hz / kSoundRate;
        // Short attack, then an exponential fade; restarted for a second note.
        const double local = v.second_hz > 0 ? std::fmod(t, 0.5) * 2 : t;
        const double envelope = std::min(1.0, local * 40) * std::exp(-4.0 * local) * (1 - local);
        noise_state = noise_state * 1664525u + 1013904223u;
        const double noise = ((noise_state >> 8) / double(1 << 24)) * 2 - 1;
        const double burst = v.noise * std::exp(-30.0 * t);
        const double s =
            (1 - burst) * (std::sin(phase) + 0.25 * std::sin(2 * phase)) / 1.25 + burst * noise;
        out[i] = static_cast<int16_t>(std::lround(s * envelope * kSoundPeak));
    }
    return out;
}

}  // namespace mkskin
