// Writers for the viewer's data-block forms: [u32 total size][u32 class id][payload], all
// little-endian, nested blocks back to back; and the data file (magic 0xCACAFACE, one block).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mkarchive {

constexpr uint32_t kStringClass = 10;
constexpr uint32_t kArrayClass = 18;
constexpr uint32_t kSymbolTableClass = 163;
constexpr uint32_t kIntegerClass = 185;
constexpr uint32_t kArticleClass = 18000;
constexpr uint32_t kIssueClass = 18003;
constexpr uint32_t kDataFileMagic = 0xCACAFACEu;

void put_u32(std::string& out, uint32_t v);
void put_i32(std::string& out, int32_t v);

std::string data_block(uint32_t class_id, std::string_view payload);
std::string string_block(std::string_view text);
std::string integer_block(int32_t value);
// A dynamic array of the given element blocks, in order.
std::string array_block(const std::vector<std::string>& elements);
std::string article_block(std::string_view name, std::string_view issue_title, int32_t page,
                          std::string_view date);
std::string issue_block(std::string_view name, std::string_view document,
                        std::string_view thumbnail, int32_t cd,
                        const std::vector<std::string>& article_blocks);
// The bytes of a data file holding the block.
std::string data_file(std::string_view block);

struct Symbol {
    std::string name;  // at most 255 bytes
    int32_t id;
};
// The symbol table block: count, then per symbol its id, name length and name, in the order
// given (which must be ascending byte order of the names).
std::string symbol_table_block(const std::vector<Symbol>& symbols);

}  // namespace mkarchive
