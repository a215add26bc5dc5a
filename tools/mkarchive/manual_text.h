// The text of the archive's manual ("Manual.pdf"): an introduction on its cover page and one
// page per section.
#pragma once

#include <string>
#include <vector>

namespace mkarchive {

struct ManualSection {
    std::string title;
    std::string text;  // paragraphs separated by "\n"
};

const std::string& manual_introduction();
const std::vector<ManualSection>& manual_sections();

}  // namespace mkarchive
