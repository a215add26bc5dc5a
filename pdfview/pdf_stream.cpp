/*
 * Serves the bytes of an open file, or of a range of it, to the library through a buffer allocated
 * on the first read. Sub-streams and copies share the descriptor but keep their own offsets and
 * buffer, and since reads go through pread they never move each other. Single characters and
 * blocks both drain the buffer and call fill when it is empty; reset, setPos and moveStart only
 * empty it and set the offset of the next read.
 */
#include "pdfview/pdf_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool is_lzw_name(const Object& name) {
    return name.isName("LZWDecode") || name.isName("LZW");
}

bool uses_lzw(Object& dict) {
    if (!dict.isDict()) return false;
    Object filter = dict.dictLookup("Filter");
    if (filter.isName()) return is_lzw_name(filter);
    if (!filter.isArray()) return false;
    for (int i = 0; i < filter.arrayGetLength(); ++i) {
        if (is_lzw_name(filter.arrayGet(i))) return true;
    }
    return false;
}

}  // namespace

zPDFFileStream::File::~File() {
    if (fd >= 0) ::close(fd);
}

// Not limited, so reading ends where pread returns nothing rather than at file_size.
zPDFFileStream::zPDFFileStream(int fd, Goffset file_size)
    : zPDFFileStream(std::make_shared<File>(fd, file_size), 0, false, file_size, Object(objNull)) {}

zPDFFileStream::zPDFFileStream(std::shared_ptr<File> file, Goffset start, bool limited,
                               Goffset length, Object&& dict)
    : BaseStream(std::move(dict), length),
      file_(std::move(file)),
      start_(start),
      limited_(limited),
      read_offset_(start),
      buffer_offset_(start) {}

zPDFFileStream::~zPDFFileStream() = default;

// The copy begins at start_ with an empty buffer, not at this stream's current position.
BaseStream* zPDFFileStream::copy() {
    return new zPDFFileStream(file_, start_, limited_, length, dict.copy());
}

Stream* zPDFFileStream::makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict) {
    // A limited length of 0 makes fill return false before it touches the file.
    if (uses_lzw(dict)) {
        limited = true;
        length = 0;
    }
    return new zPDFFileStream(file_, start, limited, length, std::move(dict));
}

void zPDFFileStream::reset() {
    saved_offset_ = read_offset_;
    saved_ = true;
    read_offset_ = start_;
    buffer_offset_ = start_;
    position_ = end_ = 0;
}

void zPDFFileStream::close() {
    if (saved_) {
        read_offset_ = saved_offset_;
        saved_ = false;
    }
}

bool zPDFFileStream::fill() {
    // Must come before end_ is cleared: it steps over the bytes just used. A repeated call at the
    // end adds 0, so getPos stays put.
    buffer_offset_ += end_;
    position_ = end_ = 0;
    Goffset want = buffer_size;
    if (limited_) {
        // With a length of 200000 the first fill takes 131072 bytes and the second is cut to
        // 68928.
        const Goffset left = start_ + length - buffer_offset_;
        if (left <= 0) return false;
        want = std::min(want, left);
    }
    if (!buffer_) {
        // A short stream needs no more than its own length.
        capacity_ = static_cast<int>(limited_ ? std::clamp<Goffset>(length, 1, buffer_size)
                                              : Goffset{buffer_size});
        buffer_ = std::make_unique<char[]>(static_cast<std::size_t>(capacity_));
    }
    want = std::min<Goffset>(want, capacity_);
    ssize_t got;
    do {
        got = ::pread(file_->fd, buffer_.get(), static_cast<std::size_t>(want), read_offset_);
    } while (got < 0 && errno == EINTR);
    ++fills_;
    // A read error ends the data just as the end of the file does.
    if (got <= 0) return false;
    read_offset_ += got;
    end_ = static_cast<int>(got);
    return true;
}

int zPDFFileStream::getChars(int count, unsigned char* out) {
    int n = 0;
    while (n < count) {
        if (position_ >= end_ && !fill()) break;
        const int m = std::min(end_ - position_, count - n);
        std::memcpy(out + n, buffer_.get() + position_, static_cast<std::size_t>(m));
        position_ += m;
        n += m;
    }
    return n;
}

void zPDFFileStream::setPos(Goffset pos, int dir) {
    if (dir >= 0) {
        read_offset_ = buffer_offset_ = pos;
    } else {
        // Here pos counts back from the end of the file, not of the stream. The cap keeps the
        // offset from going negative: 1024 back in a 1000-byte file gives 0.
        pos = std::min(pos, file_->size);
        read_offset_ = buffer_offset_ = file_->size - pos;
    }
    position_ = end_ = 0;
}

void zPDFFileStream::moveStart(Goffset delta) {
    start_ += delta;
    read_offset_ = buffer_offset_ = start_;
    position_ = end_ = 0;
}

bool pdf_dct_file_position(Stream* stream, int* fd, long long* offset) {
    if (!stream || stream->getKind() != strDCT) return false;
    // The cast fails when another filter lies between; fd and offset are then left unset.
    auto* file = dynamic_cast<zPDFFileStream*>(stream->getNextStream());
    if (!file) return false;
    *fd = file->file_descriptor();
    *offset = file->data_start();
    return true;
}
