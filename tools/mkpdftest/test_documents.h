// The test documents: small PDFs, each showing what the sample archive's issues do not carry
// (vector paths, text operators, many fonts, inline images, filter chains, large JPEGs,
// rotated pages, a nested outline, every CCITT coding) or damaged on purpose.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mkpdftest {

// File name and bytes of every test document, the same on every run.
std::vector<std::pair<std::string, std::string>> make_test_documents();

}  // namespace mkpdftest
