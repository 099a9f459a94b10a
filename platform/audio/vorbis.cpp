// Ogg Vorbis through vorbisfile, reading from bytes in memory.
#include <vorbis/vorbisfile.h>

#include <cstring>

#include "platform/audio/pcm.h"

namespace plat::audio {

namespace {

// The state vorbisfile's callbacks work on: the shared file bytes and a byte offset into them,
// which MemSeek keeps within the size.
struct MemReader {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    size_t pos = 0;
};

// Works like fread: it copies whole items of size bytes, at most nmemb of them and no more than
// remain, and returns the item count. Example: size 1, nmemb 4096 with 100 bytes left copies 100
// and returns 100. A return of 0 tells vorbisfile the data has ended.
size_t MemRead(void* ptr, size_t size, size_t nmemb, void* ds) {
    auto* m = static_cast<MemReader*>(ds);
    if (size == 0) return 0;
    size_t left = m->bytes->size() - m->pos;
    size_t n = nmemb < left / size ? nmemb : left / size;
    std::memcpy(ptr, m->bytes->data() + m->pos, n * size);
    m->pos += n * size;
    return n;
}

// Works like fseek over the buffer: the offset counts from the start, the current position or the
// end. A target before 0 or past the end returns -1 and leaves the position unchanged.
int MemSeek(void* ds, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemReader*>(ds);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(m->pos)
                                        : static_cast<int64_t>(m->bytes->size());
    int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(m->bytes->size())) return -1;
    m->pos = static_cast<size_t>(target);
    return 0;
}

long MemTell(void* ds) {
    return static_cast<long>(static_cast<MemReader*>(ds)->pos);
}

// A Source that decodes Vorbis on demand through the memory callbacks. Open must succeed before
// Seek or Read use vf_.
class VorbisSource : public Source {
public:
    ~VorbisSource() override {
        // open_ is set as soon as ov_open_callbacks succeeds, so a stream that opened but failed a
        // later check in Open is still cleared here.
        if (open_) ov_clear(&vf_);
    }

    // Returns an empty string on success and a message otherwise. The stream must open before
    // ov_info can be asked, and channels, rate and length are stored only after every check has
    // passed.
    std::string Open(std::shared_ptr<const std::vector<uint8_t>> bytes) {
        reader_.bytes = std::move(bytes);
        // No close callback is given: the bytes belong to the shared vector, not to vorbisfile.
        ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
        if (ov_open_callbacks(&reader_, &vf_, nullptr, 0, cb) != 0) return "not an Ogg Vorbis stream";
        open_ = true;
        vorbis_info* vi = ov_info(&vf_, -1);
        if (!vi || (vi->channels != 1 && vi->channels != 2)) return "Ogg Vorbis must be mono or stereo";
        if (vi->rate < 1 || vi->rate > 384000) return "Ogg Vorbis sample rate out of range";
        if (!ov_seekable(&vf_)) return "Ogg Vorbis stream is not seekable";
        channels_ = vi->channels;
        rate_ = static_cast<int>(vi->rate);
        ogg_int64_t total = ov_pcm_total(&vf_, -1);
        // A negative total is vorbisfile's error code; it is stored as -1, the Source value for an
        // unknown length.
        length_ = total < 0 ? -1 : total;
        return {};
    }

    int Channels() const override { return channels_; }
    int Rate() const override { return rate_; }
    int64_t Length() const override { return length_; }

    bool Seek(int64_t frame) override {
        // A frame equal to the length is accepted as the end position. A failing ov_pcm_seek is
        // reported as false.
        if (frame < 0 || (length_ >= 0 && frame > length_)) return false;
        if (ov_pcm_seek(&vf_, frame) != 0) return false;
        return true;
    }

    int Read(int16_t* out, int frames) override {
        int got = 0;
        int holes = 0;
        while (got < frames) {
            int section = 0;
            // want counts bytes of 2-byte samples. Example: 100 stereo frames ask for 400 bytes,
            // and n bytes back make n / 4 frames. The loop is needed because one ov_read may
            // return fewer bytes than asked.
            long want = static_cast<long>(frames - got) * channels_ * 2;
            long n = ov_read(&vf_, reinterpret_cast<char*>(out + got * channels_), static_cast<int>(want),
                             0 /*little endian*/, 2, 1, &section);
            // A hole is a gap in the data. Up to 15 of them are skipped; the 16th falls through
            // and, being negative, ends the read.
            if (n == OV_HOLE && ++holes < 16) continue;
            if (n <= 0) break;
            // A chained stream whose layout changes ends here.
            vorbis_info* vi = ov_info(&vf_, section);
            if (!vi || vi->channels != channels_) break;
            got += static_cast<int>(n / (channels_ * 2));
        }
        return got;
    }

private:
    MemReader reader_;
    OggVorbis_File vf_{};
    bool open_ = false;
    int channels_ = 0;
    int rate_ = 0;
    int64_t length_ = -1;
};

}  // namespace

bool LooksLikeOgg(const uint8_t* data, size_t size) {
    return size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}

Result<std::unique_ptr<Source>> OpenVorbisStream(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    using R = Result<std::unique_ptr<Source>>;
    // The magic is checked before vorbisfile sees the bytes, so non-Ogg data gets this message
    // instead of the one from Open.
    if (!bytes || !LooksLikeOgg(bytes->data(), bytes->size())) return R::Fail("not an Ogg stream");
    auto src = std::make_unique<VorbisSource>();
    std::string err = src->Open(std::move(bytes));
    if (!err.empty()) return R::Fail(err);
    return R::Ok(std::move(src));
}

Result<PcmData> DecodeVorbis(const uint8_t* data, size_t size) {
    using R = Result<PcmData>;
    // The caller's bytes are copied into a shared vector, the form the stream reader holds.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    auto opened = OpenVorbisStream(bytes);
    if (!opened.ok()) return R::Fail(opened.error);
    Source& src = *opened.value;
    PcmData pcm;
    pcm.channels = src.Channels();
    pcm.rate = src.Rate();
    // The whole length is reserved up front only when it is known and within the cap. The cap is
    // still checked per block below, since the length may be unknown.
    if (src.Length() > 0 && static_cast<uint64_t>(src.Length()) * pcm.channels <= kMaxDecodedSamples)
        pcm.samples.reserve(static_cast<size_t>(src.Length()) * pcm.channels);
    int16_t buf[4096 * 2];
    for (;;) {
        int n = src.Read(buf, 4096);
        if (n <= 0) break;
        // Fails before inserting a block that would pass kMaxDecodedSamples, so the decoded
        // samples never grow beyond the cap.
        if (pcm.samples.size() + static_cast<size_t>(n) * pcm.channels > kMaxDecodedSamples)
            return R::Fail("Ogg Vorbis data too large");
        pcm.samples.insert(pcm.samples.end(), buf, buf + n * pcm.channels);
    }
    return R::Ok(std::move(pcm));
}

}  // namespace plat::audio
