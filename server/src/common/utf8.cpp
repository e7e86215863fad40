/*
 * Decodes and encodes UTF-8 and builds the text helpers on that. The helpers that read a whole
 * string step through it with next_code_point(), which moves the position by at least one byte, so
 * their loops end on broken input too. to_lower() encodes its output anew, so invalid bytes become
 * U+FFFD there; trimming, collapsing and cutting copy or view the original bytes and leave them as
 * they were.
 */
#include "common/utf8.hpp"

namespace kov::common {

// `pos` must be below text.size(), since the lead byte is read without a test.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        // A continuation byte without a lead, or a byte from 0xF8 up.
        ++pos;
        return 0xFFFD;
    }
    // The sequence is cut off by the end of the text. Only the lead is passed over, so the bytes
    // after it are decoded on their own.
    if (pos + extra >= text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: 0xD0 0x96 starts with 0x10, and (0x10 << 6) | 0x16
        // gives 0x416.
        cp = (cp << 6) | (next & 0x3F);
    }
    pos += extra + 1;
    return cp;
}

// Writes one to four bytes by the size of the value, without checking it: 0x416 becomes 0xD0 0x96.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t to_lower(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs upper/lower as even/odd, except a few odd-first runs.
        bool odd_first = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (odd_first) return (c % 2 == 1) ? c + 1 : c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    // This Cyrillic row lies 80 below its small letters, not 32: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x460 && c <= 0x4FF && c % 2 == 0 && !(c >= 0x482 && c <= 0x489)) return c + 1;
    return c;
}

std::string to_lower(std::string_view text) {
    std::string out;
    // Only an estimate: an invalid byte, for one, grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) append_utf8(out, to_lower(next_code_point(text, pos)));
    return out;
}

bool is_space(char32_t c) {
    // Includes the no-break space 0xA0 and the byte order mark 0xFEFF, but not the zero-width
    // space 0x200B.
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::string collapse_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t start = pos;
        char32_t cp = next_code_point(text, pos);
        if (is_space(cp)) {
            // The space is only noted here and written before the next visible character. Leading
            // whitespace is dropped because `out` is still empty, and trailing whitespace because
            // nothing follows it.
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out.push_back(' ');
        pending_space = false;
        out.append(text.substr(start, pos - start));
    }
    return out;
}

std::string trim(std::string_view text) {
    std::size_t begin = 0, end = 0;
    bool seen = false;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t start = pos;
        if (!is_space(next_code_point(text, pos))) {
            if (!seen) begin = start;
            seen = true;
            // Moves past each visible character, so it ends up behind the last one and inner
            // whitespace is kept.
            end = pos;
        }
    }
    return seen ? std::string(text.substr(begin, end - begin)) : std::string{};
}

std::size_t utf16_length(std::string_view text) {
    std::size_t length = 0;
    // Code points from 0x10000 up take two units in UTF-16, a surrogate pair.
    for (std::size_t pos = 0; pos < text.size();) length += next_code_point(text, pos) >= 0x10000 ? 2 : 1;
    return length;
}

std::string_view utf16_prefix(std::string_view text, std::size_t limit) {
    std::size_t units = 0, pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        std::size_t width = next_code_point(text, pos) >= 0x10000 ? 2 : 1;
        // A character that does not fit is left out whole: with limit 2, "a" followed by an emoji
        // needs 1 + 2 units, so only "a" remains. The result is a view into `text` and must not
        // outlive its bytes.
        if (units + width > limit) return text.substr(0, start);
        units += width;
    }
    return text;
}

}  // namespace kov::common
