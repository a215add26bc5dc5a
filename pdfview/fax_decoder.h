#pragma once
// zFaxDecoder: decodes CCITT fax data (Group 3 one- and two-dimensional,
// Group 4) row by row into a coding line of run ends, without expanding the
// rows into pixels. It reads the coding, the end-of-line and end-of-block codes
// and the byte alignment as the library's fax filter does, so that a valid
// stream gives the same rows; it never reads or writes outside its arrays,
// whatever the data.
//
// The coding line of a row: entries 0 to last(), increasing, the last equal to
// the columns; entry i is where run i ends. Even runs are white, odd runs
// black (as the coding defines them, whatever BlackIs1 says); run 0 may be
// empty.

#include <cstdint>
#include <string>
#include <vector>

class zFaxDecoder {
public:
    // The filter's parameters, with the defaults of a missing entry.
    struct Parameters {
        int k = 0;
        bool end_of_line = false;
        bool byte_align = false;
        int columns = 1728;
        int rows = 0;
        bool end_of_block = true;
        bool black_is_1 = false;
    };

    // Reads up to count bytes of the encoded data into the buffer and answers
    // how many it read; 0 at the end.
    using ByteSource = int (*)(void* source, std::uint8_t* buffer, int count);

    // Columns outside 1 to 1 << 20 are refused by reset (false).
    zFaxDecoder(const Parameters& parameters, ByteSource read, void* source);
    static bool accepts(const Parameters& parameters);

    // Starts at the beginning of the data (the caller has rewound the source):
    // skips leading fill bits and an end-of-line code. False when the
    // parameters cannot be decoded.
    bool reset();
    // Decodes the next row. False at the end of the data (a row cut short is
    // not given), after the end-of-block code, or at a bad code; the last two
    // leave error() set with the library's message when the data was wrong.
    bool next_row();

    const int* line() const { return line_.data(); }
    int last() const { return last_; }
    int columns() const { return columns_; }
    int rows_decoded() const { return rows_; }
    // The message of the fault that ended the data; empty when none did.
    const std::string& error() const { return error_; }

private:
    // ---- bits, most significant first
    void refill();
    // The next n bits (n <= 24), zeros past the end of the data.
    unsigned peek(int n) {
        if (count_ < n) refill();
        return static_cast<unsigned>(word_ >> (64 - n));
    }
    void skip(int n) {
        word_ <<= n;
        count_ -= n;
        if (count_ < 0) {
            count_ = 0;
            overrun_ = true;
        }
    }
    bool more() {
        if (count_ == 0) refill();
        return count_ > 0;
    }

    // Ends the data with the message (the first one is kept); answers false.
    bool fail(const char* format, int value);
    bool fail(const char* text);
    // A run of the colour (black: 1), make-up codes included; -1 after a
    // fault or at the end of the data.
    int run(int black);
    // Appends a run end as the library's coding line does; false when it is
    // past the columns.
    bool add(int a1, int black);
    bool add_back(int a1, int black);
    bool decode_2d();
    bool decode_1d();
    bool end_of_row();

    Parameters p_;
    ByteSource read_;
    void* source_;
    int columns_;

    std::uint64_t word_ = 0;
    int count_ = 0;  // bits of data in word_, from its top
    std::vector<std::uint8_t> chunk_;
    int chunk_pos_ = 0;
    int chunk_len_ = 0;
    bool source_ended_ = false;
    // A code took bits past the end of the data.
    bool overrun_ = false;

    std::vector<int> line_;
    std::vector<int> reference_;
    int last_ = 0;
    int rows_ = 0;
    bool next_2d_ = false;
    bool end_of_line_ = false;
    bool ended_ = false;
    std::string error_;
};
