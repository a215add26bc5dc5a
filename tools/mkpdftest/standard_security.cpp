/*
 * Encrypts PDF strings and streams with the standard security handler at 40 bits, using its own
 * MD5 and RC4. The constructor derives the owner entry, the file key and the user entry in that
 * order, each needing the one before. encrypt() then makes a separate RC4 key for each object from
 * the file key. dictionary() and trailer_entries() write out the values the key was derived from,
 * so a reader can derive it again; both must go into the same file as the encrypted data.
 */
#include "tools/mkpdftest/standard_security.h"

#include <array>
#include <cstring>

namespace mkpdftest {
namespace {

// Stands in full for an empty password. A reader hashes the same bytes, so changing one would give
// it another key.
constexpr unsigned char kPadding[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A,
};

// c must be 1 to 31, since a shift by 32 is undefined; the table in md5() stays within 4 to 23.
uint32_t rotl(uint32_t x, int c) {
    return (x << c) | (x >> (32 - c));
}

// The length is given because the table contains zero bytes, which would end a C string early.
std::string padding() {
    return std::string(reinterpret_cast<const char*>(kPadding), sizeof kPadding);
}

}  // namespace

// Returns the 16 raw digest bytes, not hex digits.
std::string md5(std::string_view data) {
    static const int shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    static const uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};
    std::string msg(data);
    // Taken before the padding is added, as the digest covers the length of the message alone.
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    // Pads to 56 bytes past a multiple of 64, leaving room for the 8 length bytes. A 3-byte
    // message fills one block; one of 56 bytes needs two.
    msg += '\x80';
    while (msg.size() % 64 != 56) msg += '\0';
    for (int i = 0; i < 8; ++i) msg += static_cast<char>((bits >> (8 * i)) & 0xFF);
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t off = 0; off < msg.size(); off += 64) {
        uint32_t m[16];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(msg.data() + off + 4 * i);
            // Words are read low byte first on any machine. The top byte is cast before its shift
            // so that it cannot run into the sign bit of an int.
            m[i] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            // Each group of 16 steps has its own mixing function and its own order of message
            // words: step 16 takes word 1, step 32 word 5.
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            const uint32_t t = d;
            d = c;
            c = b;
            b = b + rotl(a + f + k[i] + m[g], shifts[i]);
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }
    std::string out;
    for (uint32_t v : h)
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// Applying it twice with the same key restores the data, so it serves for both directions. The key
// must not be empty, as its size is a divisor.
std::string rc4(std::string_view key, std::string_view data) {
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i) s[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    for (size_t i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::string out(data);
    size_t i = 0, j = 0;
    for (char& c : out) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        c = static_cast<char>(c ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

StandardSecurity::StandardSecurity(std::string file_id, int32_t permissions)
    : id_(std::move(file_id)), permissions_(permissions) {
    // Empty owner and user passwords: both are the padding alone.
    owner_ = rc4(md5(padding()).substr(0, 5), padding());
    // Low byte first, and shifted as unsigned so that negative values work: -4 gives FC FF FF FF.
    std::string p;
    for (int i = 0; i < 4; ++i)
        p += static_cast<char>((static_cast<uint32_t>(permissions_) >> (8 * i)) & 0xFF);
    // Five bytes are the 40 bits that /Length announces in dictionary().
    key_ = md5(padding() + owner_ + p + id_).substr(0, 5);
    user_ = rc4(key_, padding());
}

std::string StandardSecurity::dictionary() const {
    return "<< /Filter /Standard /V 1 /R 2 /Length 40 /O <" + hex(owner_) + "> /U <" + hex(user_) +
           "> /P " + std::to_string(permissions_) + " >>";
}

// The identifier is part of the file key, so the one printed here has to be the one hashed.
std::string StandardSecurity::trailer_entries(uint32_t encrypt_object) const {
    return "/Encrypt " + std::to_string(encrypt_object) + " 0 R /ID [<" + hex(id_) + "> <" +
           hex(id_) + ">]";
}

// The salt is the 5-byte file key, three bytes of object number, low first, and two zero bytes for
// generation 0. Object 300 adds 2C 01 00. The data must be written under that same object number,
// and its length does not change.
std::string StandardSecurity::encrypt(uint32_t object, std::string_view data) const {
    std::string salt = key_;
    for (int i = 0; i < 3; ++i) salt += static_cast<char>((object >> (8 * i)) & 0xFF);
    salt += std::string(2, '\0');
    return rc4(md5(salt).substr(0, 10), data);
}

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Reading each byte as unsigned keeps values from 0x80 up from becoming negative indexes.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace mkpdftest
