#pragma once
// zPDFFileStream: the library's base stream over one open file descriptor,
// read through a buffer of 128 KB. Every stream object of a document is a
// sub-stream of the document's one stream and shares its descriptor, which is
// only ever read with pread, so that the JPEG reader can read an image's data
// from the same descriptor without disturbing the library's position.
//
// This header includes the library's headers: only the adapter, the device and
// the image renderers include it.

// The library's object header must come first: it completes Stream itself.
#include <Object.h>
//
#include <Stream.h>

#include <memory>

class zPDFFileStream : public BaseStream {
public:
    static constexpr int buffer_size = 131072;

    // The whole file, which from now on belongs to the stream and its
    // sub-streams (the last one closes it).
    zPDFFileStream(int fd, Goffset file_size);
    ~zPDFFileStream() override;

    BaseStream* copy() override;
    // A sub-stream whose filters include LZW decoding reads no bytes, so that
    // the filter yields no data.
    Stream* makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict) override;
    StreamKind getKind() const override { return strWeird; }
    void reset() override;
    void close() override;
    int getChar() override {
        return (position_ >= end_ && !fill()) ? EOF : (buffer_[position_++] & 0xFF);
    }
    int lookChar() override {
        return (position_ >= end_ && !fill()) ? EOF : (buffer_[position_] & 0xFF);
    }
    Goffset getPos() override { return buffer_offset_ + position_; }
    void setPos(Goffset pos, int dir = 0) override;
    Goffset getStart() override { return start_; }
    void moveStart(Goffset delta) override;
    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }

    // The document's descriptor, for reading with pread only (never seek it,
    // never close it): valid while any stream of the document lives.
    int file_descriptor() const { return file_->fd; }
    // Where this stream's bytes start in the file.
    Goffset data_start() const { return start_; }
    // Bytes in the file (the length of a limited stream is its own).
    Goffset file_size() const { return file_->size; }
    // Reads the buffer refilled from the file (tests).
    long long fill_count() const { return fills_; }

private:
    struct File {
        File(int fd_, Goffset size_) : fd(fd_), size(size_) {}
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        ~File();
        int fd;
        Goffset size;
    };

    zPDFFileStream(std::shared_ptr<File> file, Goffset start, bool limited, Goffset length,
                   Object&& dict);

    bool hasGetChars() override { return true; }
    int getChars(int count, unsigned char* out) override;
    bool fill();

    std::shared_ptr<File> file_;
    Goffset start_;
    bool limited_;
    // The next read's file offset; the buffer holds the bytes from
    // buffer_offset_ on, position_ and end_ index it.
    Goffset read_offset_;
    Goffset buffer_offset_;
    Goffset saved_offset_ = 0;
    bool saved_ = false;
    std::unique_ptr<char[]> buffer_;
    int capacity_ = 0;
    int position_ = 0;
    int end_ = 0;
    long long fills_ = 0;
};

// The file's descriptor and the offset of an image's encoded data when the
// stream is a DCT filter reading straight from a document file of ours (no
// other filter, not inline, not encrypted); false otherwise, and the image is
// then read through the stream itself.
bool pdf_dct_file_position(Stream* stream, int* fd, long long* offset);
