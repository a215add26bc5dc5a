// Pattern search over zString: the bad-character Boyer-Moore matcher and the
// operations built on it (find, replace, remove_match, split), with the
// single-character scans beside them.

#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/class_registry.h"
#include "foundation/dynamic_array.h"
#include "foundation/exceptions.h"
#include "foundation/string.h"

VX_REGISTER_CLASS(11, 3);

namespace {

// Must fold exactly as zString::to_lower does, since that folds the pattern; bytes outside A-Z
// pass through.
unsigned char fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The search proper, over text[0, length) with the window's end running from
// start + m - 1 up to last (inclusive, signed so that an end moved below the
// start simply finds nothing). Never reads the terminator.
bool run_search(const char* text, zUInt32 length, const zBoyerMoore& matcher, zUInt32 n,
                zUInt32* out_position, zUInt32 start, std::int64_t last, bool case_insensitive,
                int flags) {
    const zString& pattern = matcher.get_pattern();
    const auto* p = reinterpret_cast<const unsigned char*>(pattern.c_str());
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    std::int64_t m = pattern.length();
    // An empty pattern never matches, and a start that leaves no room for m bytes is a plain miss,
    // not an error.
    if (n == 0 || m == 0 || length < m || length - m < start) return false;
    // A match has to end on a character of the text, not on its terminator.
    if (last > std::int64_t(length) - 1) last = std::int64_t(length) - 1;
    std::int64_t i = std::int64_t(start) + m - 1;
    while (i <= last) {
        std::int64_t j = m - 1;
        unsigned char c = 0;
        for (;;) {
            // Folds the text alone, so a case-insensitive search needs a matcher built with the
            // same setting.
            c = case_insensitive ? fold(t[i]) : t[i];
            if (c != p[j]) break;
            if (j == 0) break;
            --i;
            --j;
        }
        // The inner loop can also stop at j == 0 on a mismatch, so the byte is tested again to
        // tell the two apart.
        if (c == p[j] && j == 0) {
            if (n == 1) {
                if (out_position != nullptr) {
                    *out_position = static_cast<zUInt32>((flags & 1) != 0 ? i + m : i);
                }
                return true;
            }
            // Counted: shift as for a mismatch at the first pattern character,
            // so the next window starts one character later.
            --n;
        }
        // i stands on the last byte compared, not on the window's end. The skip lines that byte up
        // with its last place in the pattern; the floor m - j moves the window on by at least one
        // when that place lies further right. With "aa" in "aaa" and n = 2, the first match leaves
        // i = 0, the shift is max(0, 2), and the next window gives position 1, so counted matches
        // may overlap.
        std::int64_t shift = matcher.skip(c);
        if (shift < m - j) shift = m - j;
        i += shift;
    }
    return false;
}

void check_range(zUInt32 length, zUInt32 start, zUInt32 end) {
    if (start > length || (end != z_npos && end > length)) throw zStringEx(3);
}

}  // namespace

// ---- zBoyerMoore

zBoyerMoore::zBoyerMoore(const zString& pattern, bool case_insensitive)
    : skip_table_(new (std::nothrow) zUInt32[256]),
      pattern_(case_insensitive ? pattern.to_lower() : pattern) {
    if (skip_table_ == nullptr) throw zBoyerMooreEx();
    zUInt32 m = pattern_.length();
    // A byte absent from the pattern skips its whole length. For "abcab" the table ends up with a
    // = 1, b = 0, c = 2 and 5 for every other byte.
    for (int b = 0; b < 256; ++b) skip_table_[b] = m;
    // Later occurrences overwrite earlier ones: the last one of a byte wins.
    for (zUInt32 k = 0; k < m; ++k) {
        skip_table_[static_cast<unsigned char>(pattern_[k])] = m - 1 - k;
    }
}

zBoyerMoore::zBoyerMoore(const zBoyerMoore& other)
    : zObjectBase(other), skip_table_(new (std::nothrow) zUInt32[256]), pattern_(other.pattern_) {
    if (skip_table_ == nullptr) throw zBoyerMooreEx();
    std::memcpy(skip_table_.get(), other.skip_table_.get(), 256 * sizeof(zUInt32));
}

zBoyerMoore::~zBoyerMoore() = default;

zString zBoyerMoore::get_class_name() const {
    return zString("zBoyerMoore");
}

// The caller owns the result. A copy value other than 1 gives a matcher with an empty pattern,
// which finds nothing.
zObjectBase* zBoyerMoore::new_instance(int copy) const {
    zBoyerMoore* made = copy == 1 ? new (std::nothrow) zBoyerMoore(*this)
                                  : new (std::nothrow) zBoyerMoore(zString(), false);
    if (made == nullptr) throw_new_instance_not_allocated("zBoyerMoore");
    return made;
}

// ---- searching

bool zString::search(const zBoyerMoore& matcher, zUInt32 n, zUInt32* out_position, zUInt32 start,
                     zUInt32 end, bool case_insensitive, int flags) const {
    check_range(length_, start, end);
    // end is the last index a match may end on; run_search lowers a value equal to the length.
    std::int64_t last = end == z_npos ? length_ : end;
    return run_search(data_, length_, matcher, n, out_position, start, last, case_insensitive,
                      flags);
}

bool zString::find(const zString& pattern, zUInt32 n, zUInt32* out_position, zUInt32 start,
                   zUInt32 end, bool case_insensitive, int flags) const {
    check_range(length_, start, end);
    // Each call fills a new table, so repeated searches for one pattern are cheaper with one
    // matcher passed to search.
    zBoyerMoore matcher(pattern, case_insensitive);
    return search(matcher, n, out_position, start, end, case_insensitive, flags);
}

bool zString::remove_match(const zString& pattern, zUInt32 n, zUInt32* out_position, zUInt32 start,
                           zUInt32 end, bool case_insensitive) {
    zUInt32 position = 0;
    zUInt32 m = pattern.length();
    if (!find(pattern, n, &position, start, end, case_insensitive)) return false;
    remove(position, m);
    if (out_position != nullptr) *out_position = position;
    return true;
}

zUInt32 zString::replace(const zString& pattern, const zString& replacement, zUInt32 start,
                         zUInt32 end, bool case_insensitive) {
    check_range(length_, start, end);
    // The edits below would change the replacement while it is being copied in. A pattern that is
    // this same string needs no such care, because the matcher keeps its own copy.
    if (&replacement == this) {
        zString copy(replacement);
        return replace(pattern, copy, start, end, case_insensitive);
    }
    zBoyerMoore matcher(pattern, case_insensitive);
    const std::int64_t m = pattern.length();
    const std::int64_t k = replacement.length();
    // An explicit end follows the text as replacements change its size.
    std::int64_t last = end == z_npos ? -1 : end;
    auto current_last = [&] { return end == z_npos ? std::int64_t(length_) : last; };

    // Counts the matches first, so that the buffer grows at most once, before the first edit; the
    // loop below then writes without checking capacity. Both passes take matches without overlap
    // and so agree on their number.
    if (m != k) {
        zUInt32 count = 0;
        zUInt32 from = start;
        zUInt32 found = 0;
        while (run_search(data_, length_, matcher, 1, &found, from, current_last(),
                          case_insensitive, 0)) {
            ++count;
            from = found + static_cast<zUInt32>(m);
        }
        std::int64_t grown = std::int64_t(length_) + std::int64_t(count) * (k - m);
        if (grown > std::int64_t(length_)) {
            if (grown > std::int64_t(z_npos)) throw zStringEx(1);
            reserve_for_length(static_cast<zUInt32>(grown));
        }
    }

    zUInt32 position = 0;
    zUInt32 replaced = 0;
    zUInt32 from = start;
    while (run_search(data_, length_, matcher, 1, &position, from, current_last(), case_insensitive,
                      0)) {
        if (m != k) {
            // The moved tail includes the terminator. Replacing "b" by "XY" in "abcabc" first
            // moves 6 - 1 - 1 + 1 = 5 bytes from index 2 to index 3.
            std::memmove(data_ + position + k, data_ + position + m,
                         length_ - position - m + std::size_t(1));
            length_ = static_cast<zUInt32>(std::int64_t(length_) + k - m);
            // Keeps an explicit end on the same character. In "aXbXc" with end 3, turning X into
            // "--" moves the second X to 4 and last to 4, so it is still replaced.
            last += k - m;
        }
        std::memcpy(data_ + position, replacement.c_str(), static_cast<std::size_t>(k));
        ++replaced;
        // Resume behind the replacement, so it is never searched again.
        from = position + static_cast<zUInt32>(k);
    }
    return replaced;
}

zDynamicArray* zString::split_new(const zString& separator, zUInt32 start, zUInt32 end,
                                  bool case_insensitive) const {
    auto* pieces = new (std::nothrow) zDynamicArray();
    if (pieces == nullptr) throw zStringEx(1);
    // The pieces belong to the array's owner; free them if building fails.
    auto add_piece = [pieces](zString* piece) {
        if (piece == nullptr) throw zStringEx(1);
        try {
            pieces->add(piece);
        } catch (...) {
            // The outer handler frees what the array holds, so a piece that could not be added is
            // freed here.
            delete piece;
            throw;
        }
    };
    try {
        // Gives one empty piece whatever the range, before length_ - 1 could wrap.
        if (length_ == 0) {
            add_piece(new (std::nothrow) zString());
            return pieces;
        }
        if (end == z_npos) end = length_ - 1;
        if (start >= length_ || end >= length_ || end < start) throw zStringEx(3);
        zBoyerMoore matcher(separator, case_insensitive);
        zUInt32 m = separator.length();
        zUInt32 s = start;
        zUInt32 q = 0;
        // A separator has to end at or before end, which is inclusive, so s never passes end + 1.
        // "a,b," gives "a", "b" and, with s = 4 and end = 3, an empty last piece. An empty
        // separator is never found and leaves the range whole.
        while (s <= end &&
               run_search(data_, length_, matcher, 1, &q, s, end, case_insensitive, 0)) {
            add_piece(new (std::nothrow) zString(data_ + s, q - s));
            s = q + m;
        }
        add_piece(new (std::nothrow) zString(data_ + s, end + 1 - s));
    } catch (...) {
        for (zUInt32 i = 0; i < pieces->length(); ++i) delete pieces->get(i);
        delete pieces;
        throw;
    }
    return pieces;
}

// ---- single characters

zUInt32 zString::count_char(char c, zUInt32 start, zUInt32 end) const {
    if (end == z_npos) end = length_;
    if (start > length_ || end > length_) throw zStringEx(3);
    zUInt32 count = 0;
    // end is exclusive here, and a start at or behind it counts nothing.
    for (zUInt32 i = start; i < end; ++i) {
        if (data_[i] == c) ++count;
    }
    return count;
}

bool zString::find_char(char c, zUInt32 n, zUInt32* out_position, zUInt32 start,
                        zUInt32 end) const {
    if (end == z_npos) end = length_;
    if (start > length_ || end > length_) throw zStringEx(3);
    if (n == 0) return false;
    for (zUInt32 i = start; i < end; ++i) {
        if (data_[i] == c && --n == 0) {
            if (out_position != nullptr) *out_position = i;
            return true;
        }
    }
    return false;
}

bool zString::rfind_char(char c, zUInt32 n, zUInt32* out_position, zUInt32 start,
                         zUInt32 end) const {
    if (length_ == 0) return false;
    zUInt32 last_index = length_ - 1;
    if (end == z_npos) end = last_index;
    if (start > last_index || end > last_index) throw zStringEx(3);
    if (n == 0 || end < start) return false;
    // end is inclusive, unlike in find_char. The test sees i before the decrement, so the loop
    // runs from end down to start and stops without wrapping when start is 0.
    for (zUInt32 i = end + 1; i-- > start;) {
        if (data_[i] == c && --n == 0) {
            if (out_position != nullptr) *out_position = i;
            return true;
        }
    }
    return false;
}
