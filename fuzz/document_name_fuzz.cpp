// Any text as the path of an open document: the issue number read from its name,
// and the labels and file name made from that number and from any other.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive/issue_numbers.h"
#include "archive/search_engine.h"
#include "foundation/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    zUInt32 numbers[2] = {0, 0};
    if (size >= 4) std::memcpy(&numbers[1], data, 4);
    try {
        numbers[0] =
            get_document_issue_number(zString(reinterpret_cast<const char*>(data), zUInt32(size)));
    } catch (const zExceptionBase&) {
    }
    for (zUInt32 number : numbers) {
        zString out;
        (void)issue_number_cd(number);
        issue_number_pdf_file_name(out, number);
        issue_number_short_label(out, number);
        issue_number_long_title(out, number);
        issue_number_label(out, number);
    }
    return 0;
}
