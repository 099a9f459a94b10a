// CP932 <-> UTF-8 through iconv, and the CP932 -> Unicode table.
#include "platform/text/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace plat {

namespace {

// One pair of conversion descriptors per thread (iconv_t keeps shift state, so it is not shared).
class Converters {
public:
    // Either descriptor is Bad() when iconv cannot open that conversion; Convert then keeps only
    // ASCII.
    Converters() {
        toUtf8_ = iconv_open("UTF-8", "CP932");
        toSjis_ = iconv_open("CP932", "UTF-8");
    }
    ~Converters() {
        if (toUtf8_ != Bad()) iconv_close(toUtf8_);
        if (toSjis_ != Bad()) iconv_close(toSjis_);
    }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    static iconv_t Bad() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t toUtf8_;
    iconv_t toSjis_;
};

// Built at the first call on each thread and closed when that thread ends.
Converters& ThreadConverters() {
    thread_local Converters c;
    return c;
}

// ASCII bytes are the same in CP932 and UTF-8, so both conversions return such text unchanged
// without touching iconv.
bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Length of the input unit to skip when the converter rejects one.
size_t SjisUnitLength(const unsigned char* p, size_t left) {
    // A lead byte with a trail outside 0x40-0xFC (or 0x7F) counts as one byte, so the next byte is
    // converted on its own, e.g. 0x81 then 0x20 skips only the 0x81.
    if (left >= 2 && IsSjisLead(p[0])) {
        unsigned char t = p[1];
        if (t >= 0x40 && t <= 0xFC && t != 0x7F) return 2;
    }
    return 1;
}

// Takes the length from the lead byte; a stray continuation byte, an invalid lead, a cut sequence
// or a bad continuation byte all give 1, e.g. E3 81 41 gives 1.
size_t Utf8UnitLength(const unsigned char* p, size_t left) {
    size_t n = 1;
    if (p[0] >= 0xC2 && p[0] <= 0xDF)
        n = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF)
        n = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4)
        n = 4;
    if (n > left) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 1;
    return n;
}

// Converts all of `in`; a unit the converter rejects (invalid or unmappable) becomes '?'.
std::string Convert(iconv_t cd, std::string_view in, bool fromSjis) {
    std::string out;
    if (in.empty()) return out;
    if (cd == Converters::Bad()) {
        // No converter: keep ASCII, replace the rest.
        for (unsigned char c : in) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return out;
    }
    // Clears any shift state left on this thread's descriptor by an earlier call.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Starts with twice the input plus 16 bytes; E2BIG doubles the buffer below.
    out.resize(in.size() * 2 + 16);
    const unsigned char* src = reinterpret_cast<const unsigned char*>(in.data());
    size_t left = in.size();
    size_t used = 0;
    while (left > 0) {
        char* inPtr = const_cast<char*>(reinterpret_cast<const char*>(src));
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t r = iconv(cd, &inPtr, &left, &outPtr, &outLeft);
        // Offsets are kept instead of pointers because resizing may move the buffer.
        used = static_cast<size_t>(outPtr - out.data());
        src = reinterpret_cast<const unsigned char*>(inPtr);
        // A result other than -1 means iconv consumed all input.
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ (invalid or unmappable) or EINVAL (cut short at the end): one '?' per unit.
        size_t skip = errno == EINVAL ? left
                      : fromSjis      ? SjisUnitLength(src, left)
                                      : Utf8UnitLength(src, left);
        // iconv may have filled the buffer exactly, so room for the '?' is made first.
        if (used >= out.size()) out.resize(out.size() * 2);
        out[used++] = '?';
        src += skip;
        left -= skip;
        // Resets state after the skip so the next unit is converted from a clean start.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
    if (IsAscii(sjis)) return std::string(sjis);
    return Convert(ThreadConverters().toUtf8_, sjis, true);
}

SjisString Utf8ToSjis(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return Convert(ThreadConverters().toSjis_, utf8, false);
}

namespace {

// Joins the payload bits of one sequence, e.g. E3 81 82 gives (3 << 12) | (1 << 6) | 2 = 0x3042; a
// size outside 1-4 gives 0.
uint32_t DecodeUtf8(const std::string& s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    switch (s.size()) {
        case 1:
            return p[0];
        case 2:
            return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        case 3:
            return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        case 4:
            return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        default:
            return 0;
    }
}

// Converts one code exactly; 0 when the converter does not map it to a single character.
uint32_t ConvertOne(iconv_t cd, const char* bytes, size_t n) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Copies the code into a writable buffer because iconv takes non-const input; inLeft limits it
    // to n bytes.
    char in[2] = {bytes[0], n > 1 ? bytes[1] : '\0'};
    char out[16];
    char* inPtr = in;
    size_t inLeft = n;
    char* outPtr = out;
    size_t outLeft = sizeof out;
    // Fails when iconv reports an error or leaves input unconsumed.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return 0;
    std::string s(out, static_cast<size_t>(outPtr - out));
    // The output must be exactly one UTF-8 sequence, so a code that becomes several characters
    // maps to 0.
    if (s.empty() || Utf8UnitLength(reinterpret_cast<const unsigned char*>(s.data()), s.size()) != s.size())
        return 0;
    return DecodeUtf8(s);
}

// Filled once under call_once, so every thread shares the table. A single byte is indexed by its
// value and a pair by lead << 8 | trail, with 0 for anything unmapped.
const std::vector<uint32_t>& Cp932Table() {
    static std::vector<uint32_t> table;
    static std::once_flag once;
    std::call_once(once, [] {
        table.assign(0x10000, 0);
        // A separate descriptor keeps the shared build off any thread's converters; without CP932
        // support only ASCII is mapped.
        iconv_t cd = iconv_open("UTF-8", "CP932");
        if (cd == Converters::Bad()) {
            for (uint32_t c = 0; c < 0x80; ++c) table[c] = c;
            return;
        }
        for (uint32_t c = 0; c < 0x100; ++c) {
            // Lead bytes alone are not characters and stay 0.
            if (IsSjisLead(static_cast<uint8_t>(c))) continue;
            char b = static_cast<char>(c);
            table[c] = ConvertOne(cd, &b, 1);
        }
        for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsSjisLead(static_cast<uint8_t>(lead))) continue;
            // The trail range matches SjisUnitLength: 0x40-0xFC without 0x7F.
            for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F) continue;
                char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                table[(lead << 8) | trail] = ConvertOne(cd, b, 2);
            }
        }
        iconv_close(cd);
    });
    return table;
}

}  // namespace

uint32_t Cp932ToUnicode(uint16_t code) {
    // Any uint16_t is in range because the table has 0x10000 entries.
    return Cp932Table()[code];
}

bool IsWellFormedSjis(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        // Single bytes are accepted by range without a table lookup; 0x80 and 0xA0 fall through
        // and fail because they are not lead bytes.
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) continue;
        if (!IsSjisLead(c) || i + 1 >= n) return false;
        const unsigned char t = p[++i];
        // A lead byte at the very end fails above; a pair fails here when its trail is out of
        // range or the table leaves it unmapped.
        if (t < 0x40 || t > 0xFC || t == 0x7F || Cp932ToUnicode(uint16_t(c << 8 | t)) == 0) return false;
    }
    return true;
}

bool IsWellFormedUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t code = 0, least = 0;
        // The lead ranges leave out C0, C1 and F5-FF, which start no valid sequence.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2, code = c & 0x1F, least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, code = c & 0x0F, least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // Written as n - i so the bound cannot overflow, since i < n here.
        if (length > n - i) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = code << 6 | (p[i + k] & 0x3F);
        }
        // The least value rejects overlong forms, e.g. E0 80 80 decodes to 0, below 0x800.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace plat
