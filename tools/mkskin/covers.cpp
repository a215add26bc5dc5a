/*
 * Collects cover entries, a picture name and a title each, either from the bytes of a browse.db or
 * from the built-in list of issue numbers. The file is a magic word and one root block; walk()
 * descends through nested array blocks and picks out the issue records. Malformed input throws
 * std::runtime_error.
 */
#include "tools/mkskin/covers.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "tools/mkarchive/issue_numbers.h"

namespace mkskin {
namespace {

constexpr uint32_t kMagic = 0xCACAFACEu;
constexpr uint32_t kString = 10, kArray = 18, kIssue = 18003;
constexpr int kMaxDepth = 64;

uint32_t word_at(std::string_view b, size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("browse.db: truncated block");
    uint32_t v = 0;
    // Little-endian: the bytes CE FA CA CA read as 0xCACAFACE.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// payload is a view into the caller's bytes and must not outlive them; size counts the eight
// header bytes too.
struct Block {
    uint32_t class_id;
    std::string_view payload;
    size_t size;
};

Block block_at(std::string_view b, size_t at) {
    const uint32_t size = word_at(b, at);
    // The lower bound also keeps children() moving forward, since a size of 0 would loop for ever.
    if (size < 8 || size > b.size() - at) throw std::runtime_error("browse.db: bad block size");
    return {word_at(b, at + 4), b.substr(at + 8, size - 8), size};
}

std::vector<Block> children(std::string_view payload) {
    std::vector<Block> out;
    for (size_t at = 0; at < payload.size();) {
        Block c = block_at(payload, at);
        out.push_back(c);
        at += c.size;
    }
    return out;
}

void walk(const Block& node, int depth, std::vector<CoverEntry>& out) {
    if (depth > kMaxDepth) throw std::runtime_error("browse.db: tree too deep");
    for (const Block& c : children(node.payload)) {
        if (c.class_id == kArray) {
            walk(c, depth + 1, out);
        } else if (c.class_id == kIssue) {
            std::vector<Block> fields = children(c.payload);
            // Field 0 is the title and field 2 the picture name; further fields are ignored.
            if (fields.size() < 3 || fields[0].class_id != kString || fields[2].class_id != kString)
                throw std::runtime_error("browse.db: an issue record without its strings");
            out.push_back({std::string(fields[2].payload), std::string(fields[0].payload)});
        }
    }
}

}  // namespace

std::vector<CoverEntry> covers_from_browse_db(const std::string& bytes) {
    if (word_at(bytes, 0) != kMagic) throw std::runtime_error("browse.db: not a data file");
    Block root = block_at(bytes, 4);
    if (root.class_id != kArray) throw std::runtime_error("browse.db: the root is not an array");
    std::vector<CoverEntry> out;
    walk(root, 0, out);
    return out;
}

std::vector<CoverEntry> covers_from_issue_record() {
    std::vector<CoverEntry> out;
    // The manual comes first, ahead of the numbered issues.
    out.push_back({mkarchive::cover_picture_name(mkarchive::kManualNumber),
                   mkarchive::issue_long_title(mkarchive::kManualNumber)});
    for (uint32_t n : mkarchive::all_issue_numbers())
        out.push_back({mkarchive::cover_picture_name(n), mkarchive::issue_long_title(n)});
    return out;
}

}  // namespace mkskin
