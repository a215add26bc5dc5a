// The standard security handler at its oldest: RC4 with a 40-bit key (revision 2), an empty
// user password, and the MD5 it derives its keys with. Enough to make an encrypted document
// that readers must either decrypt or refuse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mkpdftest {

std::string md5(std::string_view data);
std::string rc4(std::string_view key, std::string_view data);

class StandardSecurity {
public:
    // file_id: the first string of the trailer's ID; permissions: the P value.
    StandardSecurity(std::string file_id, int32_t permissions);

    // The entries of the encryption dictionary and of the trailer.
    std::string dictionary() const;
    std::string trailer_entries(uint32_t encrypt_object) const;

    // A string or stream of object number (generation 0), encrypted.
    std::string encrypt(uint32_t object, std::string_view data) const;

private:
    std::string id_, owner_, user_, key_;
    int32_t permissions_;
};

// Upper-case hexadecimal, two digits a byte.
std::string hex(std::string_view bytes);

}  // namespace mkpdftest
