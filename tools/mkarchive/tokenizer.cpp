/*
 * Collects the words for_each_token emits into owned strings, since its buffer is reused.
 */
#include "tools/mkarchive/tokenizer.h"

namespace mkarchive {

std::vector<std::string> tokenize(std::string_view text) {
    std::vector<std::string> out;
    for_each_token(text, [&](std::string_view t) { out.emplace_back(t); });
    return out;
}

}  // namespace mkarchive
