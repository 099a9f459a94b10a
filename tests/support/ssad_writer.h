// A writer of part-animation ("SSAD") motion files for tests, fuzz seeds and the demo's sprite.
// It writes exactly what it is told, including damaged files, so tests can build every case.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vgtest {

// Appends to one byte string in call order. Every method writes at once, so chunks appear exactly
// as called, and the chaining methods return *this. Every word is written little-endian by U32.
class SsadWriter {
public:
    // The 32-byte file head is "SSAD" followed by seven words: version, a zero word, then frames,
    // type, parts, fps and divisor.
    struct Header {
        uint32_t version = 204800;
        uint32_t frames = 10;
        uint32_t type = 0;
        uint32_t parts = 2;
        uint32_t fps = 30;
        uint32_t divisor = 1000;
    };
    // One key of a value track is seven words (28 bytes), written as frame, value, interp, then
    // p[0..3].
    struct ValueKey {
        int32_t frame = 0;
        int32_t value = 0;
        uint32_t interp = 0;
        int32_t p[4] = {0, 0, 0, 0};
    };
    struct FlagKey {
        uint32_t frame = 0;
        uint32_t flag = 0;
    };
    // One vertex key is fourteen words (56 bytes): frame, eight offsets, interp and p[0..3].
    struct VertexKey {
        uint32_t frame = 0;
        int32_t offsets[8] = {};
        uint32_t interp = 0;
        int32_t p[4] = {0, 0, 0, 0};
    };
    // Each key is written as a UKEY chunk holding a KEYT sub-chunk with the frame and a KEYN
    // sub-chunk with the number.
    struct UserKey {
        uint32_t frame = 0;
        uint32_t number = 0;
    };

    SsadWriter() : SsadWriter(Header{}) {}
    explicit SsadWriter(const Header& h) {
        bytes_ = "SSAD";
        for (uint32_t v : {h.version, 0u, h.frames, h.type, h.parts, h.fps, h.divisor}) U32(v);
    }

    const std::string& bytes() const { return bytes_; }

    // The least significant byte comes first: 204800, which is 0x32000, becomes the bytes 00 20 03
    // 00.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Tag(const char* tag) { bytes_.append(tag, 4); }

    // A plain chunk of 32-bit words; `size` overrides the size field when not negative.
    SsadWriter& Chunk(const char* tag, std::initializer_list<int32_t> words, int64_t size = -1) {
        Tag(tag);
        // Without an override, the size is the payload at 4 bytes a word. A given size is written
        // as it is, even when it disagrees with the words that follow, which makes damaged files
        // possible.
        U32(static_cast<uint32_t>(size >= 0 ? size : static_cast<int64_t>(words.size()) * 4));
        for (int32_t w : words) I32(w);
        return *this;
    }
    SsadWriter& Part(uint32_t type) { return Chunk("PART", {static_cast<int32_t>(type)}); }
    // The name is a 32-byte field: shorter names are padded with zero bytes, and longer ones are
    // cut at 32 bytes with no terminating zero.
    SsadWriter& Name(const char* name) {
        Tag("NAME");
        U32(32);
        std::string n(name);
        n.resize(32, '\0');
        bytes_ += n;
        return *this;
    }
    // The usual identity chunks of a part: MYID, PAID, PCID, inheritance mode.
    SsadWriter& Ids(int32_t id, int32_t parent, int32_t picture = 0, int32_t inheritMode = 1) {
        Chunk("MYID", {id});
        Chunk("PAID", {parent});
        Chunk("PCID", {picture});
        return Chunk("SUCD", {inheritMode});
    }
    SsadWriter& Area(int32_t l, int32_t t, int32_t r, int32_t b) { return Chunk("AREA", {l, t, r, b}); }
    SsadWriter& Origin(int32_t x, int32_t y) {
        Chunk("ORGX", {x});
        return Chunk("ORGY", {y});
    }

    // Track chunks: inherit flag and rate first, which the size does not count.
    SsadWriter& Values(const char* tag, const std::vector<ValueKey>& keys, uint32_t inherit = 0,
                       uint32_t rate = 0) {
        // The size counts the key-count word plus 28 bytes a key, but not the inherit and rate
        // words that TrackHead writes after it. Two keys give 60.
        TrackHead(tag, 4 + 28 * keys.size(), inherit, rate);
        U32(static_cast<uint32_t>(keys.size()));
        for (const ValueKey& k : keys) {
            I32(k.frame);
            I32(k.value);
            U32(k.interp);
            for (int32_t p : k.p) I32(p);
        }
        return *this;
    }
    SsadWriter& Flags(const char* tag, const std::vector<FlagKey>& keys, uint32_t inherit = 0,
                      uint32_t rate = 0) {
        TrackHead(tag, 4 + 8 * keys.size(), inherit, rate);
        U32(static_cast<uint32_t>(keys.size()));
        for (const FlagKey& k : keys) {
            U32(k.frame);
            U32(k.flag);
        }
        return *this;
    }
    SsadWriter& Vertices(const std::vector<VertexKey>& keys) {
        // Vertex tracks always write inherit and rate as 0.
        TrackHead("VERT", 4 + 56 * keys.size(), 0, 0);
        U32(static_cast<uint32_t>(keys.size()));
        for (const VertexKey& k : keys) {
            U32(k.frame);
            for (int32_t o : k.offsets) I32(o);
            U32(k.interp);
            for (int32_t p : k.p) I32(p);
        }
        return *this;
    }
    SsadWriter& User(const std::vector<UserKey>& keys) {
        // Unlike the other tracks, there is no key-count word. Each key is a 32-byte UKEY chunk:
        // its 8-byte head plus 24 bytes for two 12-byte sub-chunks. So the size is 32 a key,
        // followed by the zero inherit and rate words.
        TrackHead("UDAT", 32 * keys.size(), 0, 0);
        for (const UserKey& k : keys) {
            Tag("UKEY");
            U32(24);
            Tag("KEYT");
            U32(4);
            U32(k.frame);
            Tag("KEYN");
            U32(4);
            U32(k.number);
        }
        return *this;
    }

private:
    // The 16-byte head that every track chunk starts with: tag, size, inherit, rate.
    void TrackHead(const char* tag, size_t size, uint32_t inherit, uint32_t rate) {
        Tag(tag);
        U32(static_cast<uint32_t>(size));
        U32(inherit);
        U32(rate);
    }

    std::string bytes_;
};

}  // namespace vgtest
