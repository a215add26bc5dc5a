/*
 * Serialises nested blocks from the inside out: children are built as finished byte strings,
 * joined into a payload, and data_block puts the header in front once the payload's length is
 * known. The functions keep no state; the integer writers append to the caller's string, the
 * others return a new one.
 */
#include "tools/mkarchive/block_writer.h"

#include <stdexcept>

namespace mkarchive {

// Shifting makes the byte order independent of the host: 0xCACAFACE is written as CE FA CA CA.
void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_i32(std::string& out, int32_t v) {
    put_u32(out, static_cast<uint32_t>(v));
}

std::string data_block(uint32_t class_id, std::string_view payload) {
    std::string b;
    b.reserve(payload.size() + 8);
    // The size includes the eight header bytes, so an empty string block has size 8 and an integer
    // block 12.
    put_u32(b, static_cast<uint32_t>(payload.size() + 8));
    put_u32(b, class_id);
    b.append(payload);
    return b;
}

std::string string_block(std::string_view text) {
    return data_block(kStringClass, text);
}

std::string integer_block(int32_t value) {
    std::string payload;
    put_i32(payload, value);
    return data_block(kIntegerClass, payload);
}

std::string array_block(const std::vector<std::string>& elements) {
    std::string payload;
    // No element count is written; an element's own size field tells where the next one starts.
    for (const std::string& e : elements) payload += e;
    return data_block(kArrayClass, payload);
}

std::string article_block(std::string_view name, std::string_view issue_title, int32_t page,
                          std::string_view date) {
    return data_block(kArticleClass, string_block(name) + string_block(issue_title) +
                                         integer_block(page) + string_block(date));
}

std::string issue_block(std::string_view name, std::string_view document,
                        std::string_view thumbnail, int32_t cd,
                        const std::vector<std::string>& article_blocks) {
    return data_block(kIssueClass, string_block(name) + string_block(document) +
                                       string_block(thumbnail) + integer_block(cd) +
                                       array_block(article_blocks));
}

std::string data_file(std::string_view block) {
    std::string f;
    put_u32(f, kDataFileMagic);
    f.append(block);
    return f;
}

std::string symbol_table_block(const std::vector<Symbol>& symbols) {
    std::string payload;
    put_u32(payload, static_cast<uint32_t>(symbols.size()));
    for (const Symbol& s : symbols) {
        // The length is stored in one byte: 256 would be written as 0 and the records after it
        // would be misread.
        if (s.name.size() > 255) throw std::logic_error("a symbol name is longer than 255 bytes");
        put_i32(payload, s.id);
        payload.push_back(static_cast<char>(s.name.size()));
        payload += s.name;
    }
    return data_block(kSymbolTableClass, payload);
}

}  // namespace mkarchive
