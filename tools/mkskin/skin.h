// Makes every file of the skin in a directory: vellix.pak, intro.pak, the cursors, the icon,
// the sounds, a list of the resources by id, and a contact sheet of every picture.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/mkskin/covers.h"
#include "tools/mkskin/formats.h"
#include "tools/mkskin/skin_manifest.h"

namespace mkskin {

struct SkinPicture {
    std::string name;  // as asked for
    Key key;
    Image image;
};

// The manifest's pictures, then one cover per entry (a name listed twice gets one cover).
std::vector<SkinPicture> skin_pictures_with_covers(const std::vector<CoverEntry>& covers);

// File names of the carried resources.
std::string sound_file_name(uint16_t id);
std::string cursor_file_name(uint16_t id);
std::string icon_file_name();

// Writes everything into the directory (created when missing). Each file is written aside and
// renamed into place, so a failure leaves the previous file whole. Throws on failure.
void write_skin(const std::filesystem::path& dir, const std::vector<CoverEntry>& covers);

// The contact sheet: every picture at full size with its name; see-through pixels shown as a
// checkerboard.
// A mock-up of the smallest main window with the search view, from the same pictures, to judge
// how the pieces meet.
void write_preview(const std::filesystem::path& png, const std::vector<SkinPicture>& pictures);

void write_contact_sheet(const std::filesystem::path& png,
                         const std::vector<SkinPicture>& pictures);

}  // namespace mkskin
