// A small PDF writer (version 1.2 unless told): numbered objects written in any order, streams
// with their lengths, a classic cross-reference table and a trailer. No object streams, no LZW;
// encrypted data is the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mkarchive {

class PdfWriter {
public:
    // version: what the header names, "1.2" or later.
    explicit PdfWriter(std::string_view version = "1.2");

    // A new object number; every number handed out must be written before finish.
    uint32_t reserve();

    void object(uint32_t number, std::string_view body);
    void stream_object(uint32_t number, std::string_view dictionary_entries, std::string_view data);

    // Appends the cross-reference table and the trailer (with further entries when given) and
    // returns the whole file.
    std::string finish(uint32_t root, uint32_t info, std::string_view trailer_entries = {});

private:
    std::string out_;
    std::vector<uint64_t> offsets_;  // by object number; 0 = not written
};

// A PDF literal string "(...)" for bytes in the document's 8-bit encoding.
std::string pdf_string(std::string_view bytes);

// Numbers in content streams and dictionaries: at most two decimals, no exponent.
std::string pdf_number(double v);

// zlib (FlateDecode) compression.
std::string deflate(std::string_view data);

}  // namespace mkarchive
