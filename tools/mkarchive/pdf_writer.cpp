/*
 * Builds a PDF file in one string, noting the byte offset at which each object begins. Numbers
 * come from reserve, object and stream_object may then write them in any order, and finish turns
 * the offsets into the cross-reference table. The free functions format strings, numbers and
 * compressed data for the bodies callers pass in.
 */
#include "tools/mkarchive/pdf_writer.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace mkarchive {

// Slot 0 stands for object 0, the head of the free list, so the first reserved number is 1.
PdfWriter::PdfWriter(std::string_view version) : offsets_(1, 0) {
    // The binary comment tells transfer programs that the file is not text.
    out_ = "%PDF-";
    out_ += version;
    out_ += "\n%\xE2\xE3\xCF\xD3\n";
}

// The slot holds 0 until the object is written. No object can really start there, as the header
// comes first.
uint32_t PdfWriter::reserve() {
    offsets_.push_back(0);
    return static_cast<uint32_t>(offsets_.size() - 1);
}

// A number that was never reserved makes at() throw before anything is appended.
void PdfWriter::object(uint32_t number, std::string_view body) {
    offsets_.at(number) = out_.size();
    out_ += std::to_string(number);
    out_ += " 0 obj\n";
    out_ += body;
    out_ += "\nendobj\n";
}

// /Length counts the data alone, not the line break added before endstream.
void PdfWriter::stream_object(uint32_t number, std::string_view entries, std::string_view data) {
    offsets_.at(number) = out_.size();
    out_ += std::to_string(number);
    out_ += " 0 obj\n<< ";
    out_ += entries;
    out_ += " /Length ";
    out_ += std::to_string(data.size());
    out_ += " >>\nstream\n";
    out_ += data;
    out_ += "\nendstream\nendobj\n";
}

std::string PdfWriter::finish(uint32_t root, uint32_t info, std::string_view trailer_entries) {
    // Taken before the table is appended, since startxref must give the offset of the word xref.
    const uint64_t xref = out_.size();
    char line[32];
    out_ += "xref\n0 " + std::to_string(offsets_.size()) + "\n";
    out_ += "0000000000 65535 f \n";
    for (size_t i = 1; i < offsets_.size(); ++i) {
        if (offsets_[i] == 0) throw std::logic_error("a PDF object was reserved but not written");
        // Readers find entries by position, so each must be exactly 20 bytes, including the space
        // before the line break.
        std::snprintf(line, sizeof line, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offsets_[i]));
        out_ += line;
    }
    out_ += "trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root " +
            std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R";
    if (!trailer_entries.empty()) {
        out_ += ' ';
        out_ += trailer_entries;
    }
    out_ += " >>\n";
    out_ += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Hands over the buffer, so the writer is used up after this.
    return std::move(out_);
}

std::string pdf_string(std::string_view bytes) {
    std::string s = "(";
    for (unsigned char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            char buf[8];
            // Always three octal digits, so a digit that follows is not read as part of the
            // escape: 0xE9 becomes \351.
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            s += buf;
        } else {
            s += static_cast<char>(c);
        }
    }
    s += ')';
    return s;
}

// Works on rounded hundredths: 2.05 gives 205 and prints as 2.05, -3.5 drops its trailing zero,
// and -0.001 rounds to 0 without a sign.
std::string pdf_number(double v) {
    long long hundredths = std::llround(v * 100);
    std::string s;
    if (hundredths < 0) {
        s += '-';
        hundredths = -hundredths;
    }
    s += std::to_string(hundredths / 100);
    long long frac = hundredths % 100;
    if (frac) {
        s += '.';
        s += static_cast<char>('0' + frac / 10);
        if (frac % 10) s += static_cast<char>('0' + frac % 10);
    }
    return s;
}

std::string deflate(std::string_view data) {
    // compressBound covers the worst case; compress2 then sets size to the bytes really used, and
    // the string is cut to that.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  6) != Z_OK)
        throw std::runtime_error("zlib could not compress a content stream");
    out.resize(size);
    return out;
}

}  // namespace mkarchive
