#pragma once
// zMsSound: one WAVE sound, either a resource of the program by id or a file by
// name, played without waiting through the platform's single voice (a new sound
// replaces the playing one). The program's resources are reached through a
// lookup that the program installs, since they are built above this library.

#include <cstdint>

#include "foundation/object.h"
#include "foundation/string.h"

// Finds the bytes of the program's WAVE resource; false when it carries none.
using zWaveLookup = bool (*)(std::uint16_t id, const unsigned char** data, std::uint32_t* size);
// Answers the previous lookup; null means the program carries no sounds.
zWaveLookup set_wave_lookup(zWaveLookup lookup);

class zMsSound : public zObjectBase {
public:
    static constexpr int class_id = 125;

    explicit zMsSound(std::uint16_t resource_id);
    // A sound played from a file (resource id 0).
    explicit zMsSound(const zString& file_name);
    zMsSound(const zMsSound& other) = default;
    zMsSound& operator=(const zMsSound&) = delete;

    int get_class_id() const override { return class_id; }
    zString get_class_name() const override;
    // 1: a copy; other: fails with "zMsSound - data in new_instance not allocated".
    zObjectBase* new_instance(int copy) const override;

    // Starts the sound without waiting; false when the resource or file is
    // missing or not a WAVE sound, in which case nothing plays (no default sound).
    bool play() const;

    const zString& get_file_name() const { return file_name_; }
    std::uint16_t get_resource_id() const { return resource_id_; }

private:
    zString file_name_;
    std::uint16_t resource_id_;
};
