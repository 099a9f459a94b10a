/*
 * Plays Ogg Theora movies held in memory. Demux splits the file into per-stream packet lists; Open
 * takes the first stream whose headers libtheoradec accepts as the video and the first Vorbis
 * stream as the soundtrack, keeping each video packet with a key-frame flag. DecodeFrame feeds
 * packets onward from the last one decoded, or restarts the decoder at a key frame, and Convert
 * turns the Y'CbCr picture into ARGB, optionally taking alpha from the right half.
 * SoundtrackSource decodes the Vorbis packets it shares with the movie on demand and seeks through
 * their granule positions. Every Theora call goes through Th(), which loads the library once.
 */
#include "platform/video/ogg_movie.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/sys/lazy_library.h"

namespace plat::video {

namespace {

// Demux gives up on a file that begins more logical streams than this.
constexpr int kMaxStreams = 16;

ogg_packet AsOgg(const Packet& p) {
    // The packet points into p's bytes without a copy, so p must outlive the ogg_packet;
    // const_cast only satisfies libogg's non-const field.
    ogg_packet op{};
    op.packet = const_cast<unsigned char*>(p.data.data());
    op.bytes = static_cast<long>(p.data.size());
    op.b_o_s = p.bos;
    op.e_o_s = p.eos;
    op.granulepos = p.granulepos;
    op.packetno = p.packetno;
    return op;
}

// Every logical stream's packets, in stream order.
Result<std::map<int, std::vector<Packet>>> Demux(const uint8_t* data, size_t size) {
    using R = Result<std::map<int, std::vector<Packet>>>;
    std::map<int, std::vector<Packet>> out;
    std::map<int, ogg_stream_state> streams;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    size_t pos = 0;
    std::string error;
    while (error.empty()) {
        ogg_page page;
        int r = ogg_sync_pageout(&sync, &page);
        if (r == 0) {
            if (pos >= size) break;
            // Input goes to libogg at most 64 KiB at a time; a return of 0 from pageout means it
            // needs more bytes.
            size_t n = std::min<size_t>(size - pos, 65536);
            char* buf = ogg_sync_buffer(&sync, static_cast<long>(n));
            if (!buf) {
                error = "out of memory";
                break;
            }
            std::memcpy(buf, data + pos, n);
            ogg_sync_wrote(&sync, static_cast<long>(n));
            pos += n;
            continue;
        }
        // A negative return means libogg lost sync and skipped bytes; looking again finds the next
        // page.
        if (r < 0) continue;  // skipped bytes before a page
        int serial = ogg_page_serialno(&page);
        auto it = streams.find(serial);
        if (it == streams.end()) {
            // Pages of an unknown serial that do not begin a stream are dropped, so a stream
            // joined midway is never kept.
            if (!ogg_page_bos(&page)) continue;  // a stream that never began
            if (static_cast<int>(streams.size()) >= kMaxStreams) {
                error = "too many Ogg streams";
                break;
            }
            it = streams.emplace(serial, ogg_stream_state{}).first;
            ogg_stream_init(&it->second, serial);
        }
        // A page that the stream refuses is skipped whole.
        if (ogg_stream_pagein(&it->second, &page) != 0) continue;
        ogg_packet op;
        int pr;
        while ((pr = ogg_stream_packetout(&it->second, &op)) != 0) {
            if (pr < 0) continue;  // a gap in the stream
            Packet p;
            p.data.assign(op.packet, op.packet + op.bytes);
            p.granulepos = op.granulepos;
            p.packetno = op.packetno;
            p.bos = op.b_o_s != 0;
            p.eos = op.e_o_s != 0;
            out[serial].push_back(std::move(p));
        }
    }
    // Stream and sync state are freed on both the error and the success path.
    for (auto& [serial, st] : streams) ogg_stream_clear(&st);
    ogg_sync_clear(&sync);
    if (!error.empty()) return R::Fail(error);
    return R::Ok(std::move(out));
}

// libtheoradec (and the drawing libraries it pulls in) is loaded when the first Theora movie is
// opened.
#define VG_THEORA_FUNCTIONS(X) \
    X(th_comment_clear)        \
    X(th_comment_init)         \
    X(th_decode_alloc)         \
    X(th_decode_free)          \
    X(th_decode_headerin)      \
    X(th_decode_packetin)      \
    X(th_decode_ycbcr_out)     \
    X(th_info_clear)           \
    X(th_info_init)            \
    X(th_packet_isheader)      \
    X(th_packet_iskeyframe)    \
    X(th_setup_free)

struct TheoraLibrary {
    std::string error;  // empty once every function is found
    VG_THEORA_FUNCTIONS(VG_LAZY_POINTER)
};

const TheoraLibrary& Th() {
    // Built once on first call; error stays non-empty if the library or any listed function cannot
    // be found, and Open checks it before any Theora call.
    static const TheoraLibrary theora = [] {
        TheoraLibrary f;
        const char* file = VG_THEORADEC_LIBRARY;
        void* lib = plat::OpenLazyLibrary(file, &f.error);
        VG_THEORA_FUNCTIONS(VG_LAZY_LOAD)
        return f;
    }();
    return theora;
}

}  // namespace

class TheoraDecoder {
public:
    TheoraDecoder() {
        Th().th_info_init(&info);
        Th().th_comment_init(&comment);
    }
    ~TheoraDecoder() {
        if (ctx) Th().th_decode_free(ctx);
        if (setup) Th().th_setup_free(setup);
        Th().th_comment_clear(&comment);
        Th().th_info_clear(&info);
    }
    // Frees any running decoder and makes a fresh one from the parsed info and setup; used at open
    // and on every restart at a key frame, with setup kept across restarts.
    bool Reset() {
        if (ctx) Th().th_decode_free(ctx);
        ctx = Th().th_decode_alloc(&info, setup);
        return ctx != nullptr;
    }
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* ctx = nullptr;
};

OggMovie::OggMovie() : dec_(std::make_unique<TheoraDecoder>()) {}
OggMovie::~OggMovie() = default;

Result<std::unique_ptr<OggMovie>> OggMovie::Open(const uint8_t* data, size_t size, bool rightHalfAlpha) {
    using R = Result<std::unique_ptr<OggMovie>>;
    if (size < 4 || std::memcmp(data, "OggS", 4) != 0) return R::Fail("not an Ogg file");
    if (!Th().error.empty()) return R::Fail("Theora: " + Th().error);
    auto demuxed = Demux(data, size);
    if (!demuxed.ok()) return R::Fail(demuxed.error);
    auto movie = std::unique_ptr<OggMovie>(new OggMovie());
    TheoraDecoder& d = *movie->dec_;
    bool haveVideo = false;
    for (auto& [serial, packets] : demuxed.value) {
        if (packets.empty()) continue;
        ogg_packet first = AsOgg(packets[0]);
        // Only a stream whose first packet is a Theora header is tried as video, and only until
        // one succeeds.
        if (!haveVideo && Th().th_packet_isheader(&first)) {
            size_t i = 0;
            int r = 1;
            for (; i < packets.size(); ++i) {
                ogg_packet op = AsOgg(packets[i]);
                // headerin returns a positive value for each header consumed and 0 at the first
                // video data packet, which breaks without advancing i, so that packet becomes
                // frame 0.
                r = Th().th_decode_headerin(&d.info, &d.comment, &d.setup, &op);
                if (r <= 0) break;
            }
            // A negative return, or headers that never completed the setup, rejects the stream;
            // info and comment are reset so the next candidate starts clean.
            if (r < 0 || !d.setup) {
                // Not a usable Theora stream: start over for the next candidate.
                if (d.setup) Th().th_setup_free(d.setup), d.setup = nullptr;
                Th().th_comment_clear(&d.comment), Th().th_info_clear(&d.info);
                Th().th_info_init(&d.info), Th().th_comment_init(&d.comment);
                continue;
            }
            haveVideo = true;
            for (; i < packets.size(); ++i) {
                ogg_packet op = AsOgg(packets[i]);
                movie->keyframe_.push_back(Th().th_packet_iskeyframe(&op) == 1);
                movie->frames_.push_back(std::move(packets[i]));
            }
        } else if (!movie->vorbis_ && vorbis_synthesis_idheader(&first) == 1) {
            auto track = std::make_shared<VorbisTrack>();
            track->packets = std::move(packets);
            movie->vorbis_ = std::move(track);
        }
    }
    if (!haveVideo) return R::Fail("no Theora video stream");
    const th_info& ti = d.info;
    if (ti.fps_numerator == 0 || ti.fps_denominator == 0) return R::Fail("bad frame rate");
    // Besides the size limits, the visible picture must lie inside the coded frame, since Convert
    // reads rows and columns from pic_x and pic_y onward.
    if (ti.pic_width == 0 || ti.pic_height == 0 || ti.pic_width > kMaxMovieSide ||
        ti.pic_height > kMaxMovieSide || int64_t(ti.pic_width) * ti.pic_height > kMaxMoviePixels ||
        ti.pic_x + ti.pic_width > ti.frame_width || ti.pic_y + ti.pic_height > ti.frame_height)
        return R::Fail("bad picture size");
    if (movie->frames_.empty()) return R::Fail("movie has no frames");
    movie->fpsNum_ = ti.fps_numerator;
    movie->fpsDen_ = ti.fps_denominator;
    movie->picX_ = static_cast<int>(ti.pic_x);
    movie->picY_ = static_cast<int>(ti.pic_y);
    movie->picW_ = static_cast<int>(ti.pic_width);
    movie->picH_ = static_cast<int>(ti.pic_height);
    movie->rightHalfAlpha_ = rightHalfAlpha;
    movie->outW_ = rightHalfAlpha ? movie->picW_ / 2 : movie->picW_;
    movie->outH_ = movie->picH_;
    // A 1-pixel-wide picture halves to 0 when the right half is alpha.
    if (movie->outW_ == 0) return R::Fail("movie too narrow for an alpha half");
    movie->pixels_.assign(static_cast<size_t>(movie->outW_) * movie->outH_, 0xFF000000u);
    // The decoder is made only after the headers are complete, as it is built from info and setup.
    if (!d.Reset()) return R::Fail("Theora decoder setup failed");
    if (movie->vorbis_) {
        // A soundtrack that does not open leaves the movie silent.
        auto probe = OpenSoundtrack(movie->vorbis_);
        if (!probe.ok()) movie->vorbis_.reset();
    }
    // Decoding frame 0 here both checks the stream and fills the pixels before the movie is handed
    // out.
    if (!movie->DecodeFrame(0)) return R::Fail("first frame does not decode");
    return R::Ok(std::move(movie));
}

Result<std::unique_ptr<audio::Source>> OggMovie::OpenSound() const {
    return OpenSoundtrack(vorbis_);
}

int OggMovie::FrameAtMs(int64_t ms) const {
    if (ms < 0) return 0;
    // Integer floor: at 30/1 fps, 1000 ms gives 30000 / 1000 = frame 30, clamped to the last
    // frame.
    int64_t f = (ms * fpsNum_) / (int64_t(fpsDen_) * 1000);
    return static_cast<int>(std::min<int64_t>(f, FrameCount() - 1));
}

int64_t OggMovie::MsOfFrame(int frame) const {
    // The inverse, floored: frame 30 at 30/1 fps gives 30 * 1000 / 30 = 1000 ms.
    return int64_t(frame) * fpsDen_ * 1000 / fpsNum_;
}

bool OggMovie::DecodeFrame(int n) {
    n = std::clamp(n, 0, FrameCount() - 1);
    if (n == current_) return true;
    // decoded_ is the last packet fed since the decoder's restart, so decoding normally continues
    // right after it.
    int start = decoded_ + 1;
    // Going back, or a key frame lies between: restart the decoder at the last key frame <= n.
    int key = n;
    while (key > 0 && !keyframe_[key]) --key;
    // Example with key frames 0 and 10 and decoded_ 3: frame 12 restarts at 10 and feeds 10 to 12;
    // frame 5 feeds 4 and 5 without restarting; frame 2 lies behind, so it restarts at 0.
    if (n < start || key > start || decoded_ < 0) {
        if (!dec_->Reset()) return false;
        start = key;
        decoded_ = -1;
    }
    // Without a restart the decoder still holds a picture, so Convert has something to output even
    // if every packet fed now fails.
    bool any = decoded_ >= 0;
    for (int i = start; i <= n; ++i) {
        ogg_packet op = AsOgg(frames_[i]);
        ogg_int64_t gran = 0;
        int r = Th().th_decode_packetin(dec_->ctx, &op, &gran);
        if (r == 0 || r == TH_DUPFRAME) {
            any = true;
            decoded_ = i;
        } else {
            // A damaged frame: keep showing the last good picture.
            decoded_ = i;
        }
    }
    // current_ moves to n even when nothing decoded, so asking for n again returns true at once.
    current_ = n;
    if (!any) return false;
    Convert();
    return true;
}

void OggMovie::Convert() {
    th_ycbcr_buffer buf;
    if (Th().th_decode_ycbcr_out(dec_->ctx, buf) != 0) return;
    // xs and ys are the chroma plane's horizontal and vertical shifts, as 4:2:0 halves both and
    // 4:2:2 only the width.
    const int xs = (dec_->info.pixel_fmt & 1) ? 0 : 1;  // TH_PF_420 and TH_PF_422 halve the width
    const int ys = dec_->info.pixel_fmt == TH_PF_420 ? 1 : 0;
    // The mask starts this far right of the colour: a 640-wide picture gives outW_ 320 and takes
    // alpha from x + 320.
    const int alphaOffset = picW_ - outW_;
    for (int y = 0; y < outH_; ++y) {
        const int py = picY_ + y;
        const uint8_t* yRow = buf[0].data + static_cast<ptrdiff_t>(py) * buf[0].stride;
        const uint8_t* uRow = buf[1].data + static_cast<ptrdiff_t>(py >> ys) * buf[1].stride;
        const uint8_t* vRow = buf[2].data + static_cast<ptrdiff_t>(py >> ys) * buf[2].stride;
        // Pixels [px, px + n) of the row; a half-width chroma row is entered at an even pixel.
        auto convert = [&](int px, uint32_t* out, int n) {
            // With half-width chroma an odd start pixel is converted alone, so the row converter
            // always begins at an even pixel sharing its chroma sample with the next one; picX 3
            // converts pixel 3, then runs from 4 with chroma sample 2.
            if (xs && (px & 1) && n > 0) {
                *out++ = YuvToArgb(yRow[px], uRow[px >> 1], vRow[px >> 1]);
                ++px;
                --n;
            }
            YuvRowToArgb(yRow + px, uRow + (px >> xs), vRow + (px >> xs), xs != 0, out, n);
        };
        uint32_t* row = pixels_.data() + static_cast<size_t>(y) * outW_;
        convert(picX_, row, outW_);
        if (rightHalfAlpha_) {
            // maskRow_ is a reused scratch row holding the right half's colours before they become
            // alpha.
            maskRow_.resize(static_cast<size_t>(outW_));
            convert(picX_ + alphaOffset, maskRow_.data(), outW_);
            for (int x = 0; x < outW_; ++x) row[x] = WithMaskAlpha(row[x], maskRow_[x]);
        }
    }
}

namespace {

class SoundtrackSource : public audio::Source {
public:
    explicit SoundtrackSource(std::shared_ptr<const VorbisTrack> t) : track_(std::move(t)) {
        vorbis_info_init(&vi_);
        vorbis_comment_init(&vc_);
    }
    ~SoundtrackSource() override {
        // vd_ and vb_ are only initialised once Open gets past setup, so ready_ guards clearing
        // them.
        if (ready_) {
            vorbis_block_clear(&vb_);
            vorbis_dsp_clear(&vd_);
        }
        vorbis_comment_clear(&vc_);
        vorbis_info_clear(&vi_);
    }

    std::string Open() {
        // The first three packets must be the identification, comment and setup headers; audio
        // starts at packet 3.
        if (track_->packets.size() < 3) return "soundtrack headers missing";
        for (int i = 0; i < 3; ++i) {
            ogg_packet op = AsOgg(track_->packets[i]);
            if (vorbis_synthesis_headerin(&vi_, &vc_, &op) != 0) return "bad soundtrack header";
        }
        if (vi_.channels != 1 && vi_.channels != 2) return "soundtrack must be mono or stereo";
        if (vi_.rate < 1 || vi_.rate > 384000) return "soundtrack rate out of range";
        if (vorbis_synthesis_init(&vd_, &vi_) != 0) return "soundtrack decoder setup failed";
        vorbis_block_init(&vd_, &vb_);
        ready_ = true;
        // The length in sample frames is the granule position of the last packet that has one,
        // searched backwards; a track with none stays length 0 and Read gives nothing.
        for (size_t i = track_->packets.size(); i-- > 3;) {
            if (track_->packets[i].granulepos >= 0) {
                length_ = track_->packets[i].granulepos;
                break;
            }
        }
        next_ = 3;
        return {};
    }

    int Channels() const override { return vi_.channels; }
    int Rate() const override { return static_cast<int>(vi_.rate); }
    int64_t Length() const override { return length_; }

    bool Seek(int64_t frame) override {
        if (frame < 0 || frame > length_) return false;
        // Restart after the last page end at or before the target: the packet after it
        // decodes to samples beginning exactly at that page's granule position.
        size_t restart = 3;
        int64_t at = 0;
        // Example with granules 4096 at packet 7 and 8192 at packet 12, seeking to 5000: restart
        // is 7 with at 4096, packet 7 primes and its output is dropped, reading resumes at 8 and
        // skip_ drops 904 frames; with no granule at or before the target it restarts at packet 3
        // and skips the whole target.
        for (size_t i = 3; i < track_->packets.size(); ++i) {
            int64_t g = track_->packets[i].granulepos;
            if (g >= 0 && g <= frame) restart = i, at = g;
            if (g > frame) break;
        }
        vorbis_synthesis_restart(&vd_);
        next_ = restart;
        pos_ = at;
        if (restart > 3) {
            // The packet at the page end only primes the overlap; its samples are before `at`.
            Feed(track_->packets[restart]);
            float** pcm;
            int n = vorbis_synthesis_pcmout(&vd_, &pcm);
            vorbis_synthesis_read(&vd_, n);
            next_ = restart + 1;
        }
        skip_ = frame - at;
        return true;
    }

    int Read(int16_t* out, int frames) override {
        int got = 0;
        // Stops at length_, which trims any padding past the last granule, or when the packets run
        // out.
        while (got < frames && pos_ < length_) {
            float** pcm;
            int n = vorbis_synthesis_pcmout(&vd_, &pcm);
            if (n <= 0) {
                // The decoder has no samples ready: the next packet is fed, or the loop ends when
                // none are left.
                if (next_ >= track_->packets.size()) break;
                Feed(track_->packets[next_++]);
                continue;
            }
            int use = n;
            // Samples before the seek target are consumed and counted in pos_ but never written.
            if (skip_ > 0) {
                int drop = static_cast<int>(std::min<int64_t>(skip_, n));
                skip_ -= drop;
                pos_ += drop;
                vorbis_synthesis_read(&vd_, drop);
                continue;
            }
            // A chunk is capped by the room left in out and by the samples left before length_.
            use = std::min<int64_t>({use, frames - got, length_ - pos_});
            for (int i = 0; i < use; ++i)
                for (int c = 0; c < vi_.channels; ++c) {
                    // Scaled to 16 bits and rounded half away from zero, then clamped, since
                    // decoded samples can exceed ±1; output is interleaved by channel.
                    int s = static_cast<int>(pcm[c][i] * 32767.0f + (pcm[c][i] >= 0 ? 0.5f : -0.5f));
                    out[(got + i) * vi_.channels + c] = static_cast<int16_t>(std::clamp(s, -32768, 32767));
                }
            vorbis_synthesis_read(&vd_, use);
            got += use;
            pos_ += use;
        }
        return got;
    }

private:
    void Feed(const Packet& p) {
        ogg_packet op = AsOgg(p);
        // A packet that does not decode is skipped and contributes no samples.
        if (vorbis_synthesis(&vb_, &op) == 0) vorbis_synthesis_blockin(&vd_, &vb_);
    }

    std::shared_ptr<const VorbisTrack> track_;
    vorbis_info vi_;
    vorbis_comment vc_;
    vorbis_dsp_state vd_{};
    vorbis_block vb_{};
    bool ready_ = false;
    size_t next_ = 3;
    int64_t length_ = 0;
    int64_t pos_ = 0;
    int64_t skip_ = 0;
};

}  // namespace

Result<std::unique_ptr<audio::Source>> OpenSoundtrack(std::shared_ptr<const VorbisTrack> track) {
    using R = Result<std::unique_ptr<audio::Source>>;
    if (!track) return R::Fail("no soundtrack");
    // Each call makes an independent reader over the shared packets; Open's probe builds one and
    // throws it away only to check the headers.
    auto src = std::make_unique<SoundtrackSource>(std::move(track));
    std::string err = src->Open();
    if (!err.empty()) return R::Fail(err);
    return R::Ok(std::move(src));
}

}  // namespace plat::video
