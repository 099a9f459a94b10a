/*
 * Plays movies held in memory through FFmpeg, whose libraries are opened with dlopen on first use
 * and shared through the function table Ff returns; Ogg data goes to OggMovie instead.
 * AvMovie::Open reads the whole container at once. It keeps every video packet, and SoundDecoder
 * decodes the soundtrack into 16-bit PCM as it arrives. Frames are then numbered by presentation
 * time. DecodeFrame reaches frame n either by letting the decoder run on or by flushing it and
 * restarting from a key packet, and Convert turns each picture into BGRA pixels, with alpha
 * optionally taken from its right half.
 */
#include "platform/video/av_movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/video/ogg_movie.h"

namespace plat::video {

namespace {

// FFmpeg is loaded when the first movie it plays is opened, not with the program: its libraries and
// the hundred or so they pull in would cost the start-up and the exit of every run, most of which
// show no such movie.
enum FFmpegLibrary { kUtil, kCodec, kFormat, kResample, kScale, kLibraries };

// Each entry names a function and the library it is looked up in; the list is expanded once to
// declare the pointers in FFmpeg and once to fill them in Ff.
#define VG_FFMPEG_FUNCTIONS(X)               \
    X(kUtil, av_frame_unref)                 \
    X(kUtil, av_frame_free)                  \
    X(kUtil, av_frame_alloc)                 \
    X(kUtil, av_strdup)                      \
    X(kUtil, av_channel_layout_uninit)       \
    X(kUtil, av_channel_layout_default)      \
    X(kUtil, av_channel_layout_copy)         \
    X(kUtil, av_channel_layout_compare)      \
    X(kUtil, av_malloc)                      \
    X(kUtil, av_log_set_level)               \
    X(kUtil, av_freep)                       \
    X(kUtil, av_free)                        \
    X(kUtil, av_dict_set)                    \
    X(kUtil, av_dict_free)                   \
    X(kCodec, avcodec_send_packet)           \
    X(kCodec, avcodec_free_context)          \
    X(kCodec, avcodec_receive_frame)         \
    X(kCodec, avcodec_parameters_to_context) \
    X(kCodec, avcodec_open2)                 \
    X(kCodec, avcodec_flush_buffers)         \
    X(kCodec, avcodec_find_decoder)          \
    X(kCodec, avcodec_alloc_context3)        \
    X(kCodec, av_packet_free)                \
    X(kCodec, av_packet_alloc)               \
    X(kCodec, av_packet_unref)               \
    X(kCodec, av_packet_move_ref)            \
    X(kFormat, av_find_best_stream)          \
    X(kFormat, avformat_open_input)          \
    X(kFormat, avformat_find_stream_info)    \
    X(kFormat, avformat_close_input)         \
    X(kFormat, avformat_alloc_context)       \
    X(kFormat, avio_context_free)            \
    X(kFormat, avio_alloc_context)           \
    X(kFormat, av_read_frame)                \
    X(kResample, swr_free)                   \
    X(kResample, swr_init)                   \
    X(kResample, swr_convert)                \
    X(kResample, swr_alloc_set_opts2)        \
    X(kScale, sws_scale)                     \
    X(kScale, sws_freeContext)               \
    X(kScale, sws_getCachedContext)

struct FFmpeg {
    std::string error;  // empty once every function is found
// Each pointer has the type of the function the headers declare, so calls through it are checked
// against those declarations.
#define VG_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    VG_FFMPEG_FUNCTIONS(VG_FFMPEG_POINTER)
#undef VG_FFMPEG_POINTER
};

// Loads on the first call and keeps the outcome for the rest of the run, failure included; the
// libraries are never closed, so the pointers stay valid. Callers check error before calling
// through any pointer, since a failed load leaves pointers null.
const FFmpeg& Ff() {
    static const FFmpeg ff = [] {
        FFmpeg f;
        // Each library by the name of the version its headers describe.
        static const char* const kFiles[kLibraries] = {
            "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
            "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
            "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
            "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
            "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)};
        void* lib[kLibraries] = {};
        for (int i = 0; i < kLibraries; ++i) {
            // RTLD_NOW resolves every symbol now, so a library with a missing dependency fails
            // here rather than at a later call; after the first failure the later libraries are
            // not tried.
            lib[i] = dlopen(kFiles[i], RTLD_NOW | RTLD_LOCAL);
            if (!lib[i]) {
                f.error = std::string("FFmpeg is not installed: ") + kFiles[i] + " cannot be loaded";
                return f;
            }
        }
#define VG_FFMPEG_LOAD(library, name)                                        \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(lib[library], #name)); \
    if (!f.name && f.error.empty()) f.error = std::string("FFmpeg lacks ") + #name + " in " + kFiles[library];
        // error keeps only the first missing function's name; every pointer is still looked up.
        VG_FFMPEG_FUNCTIONS(VG_FFMPEG_LOAD)
#undef VG_FFMPEG_LOAD
        return f;
    }();
    return ff;
}

// The demuxers and decoders we let FFmpeg use; nothing else is ever opened.
constexpr const char* kFormats = "mov,mp4,avi,mpeg,mpegvideo,mpegts,matroska,webm";
constexpr const char* kCodecs =
    "h264,hevc,mpeg4,h263,msmpeg4,msmpeg4v2,msmpeg4v3,mpeg1video,mpeg2video,vp8,vp9,theora,mjpeg,"
    "aac,aac_fixed,mp3,mp3float,mp2,mp2float,mp1,mp1float,vorbis,opus,ac3,ac3_fixed,"
    "pcm_s16le,pcm_s16be,pcm_u8,pcm_f32le";
// 2^21 = 2,097,152 video packets at most.
constexpr size_t kMaxPackets = size_t(1) << 21;
constexpr int kMaxSoundRate = 384000;

// Read position within bytes owned by the caller; pos stays between 0 and size.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

// Copies up to n bytes from pos and returns AVERROR_EOF once every byte was read. Example: size
// 100, pos 90 and n 32768 give 10 bytes and leave pos at 100.
int ReadPacket(void* opaque, uint8_t* buf, int n) {
    auto* r = static_cast<MemoryReader*>(opaque);
    size_t left = r->size - r->pos;
    if (left == 0) return AVERROR_EOF;
    size_t take = std::min<size_t>(left, static_cast<size_t>(n));
    std::memcpy(buf, r->data + r->pos, take);
    r->pos += take;
    return static_cast<int>(take);
}

// AVSEEK_SIZE asks for the total length and is answered without moving; the AVSEEK_FORCE flag is
// masked off and ignored.
int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(opaque);
    if (whence & AVSEEK_SIZE) return static_cast<int64_t>(r->size);
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<int64_t>(r->pos);
            break;
        case SEEK_END:
            base = static_cast<int64_t>(r->size);
            break;
        default:
            return -1;
    }
    // Checked before adding, so base + offset cannot overflow; negative offsets pass here and are
    // checked below.
    if (offset > INT64_MAX - base) return -1;
    int64_t to = base + offset;
    // The end position itself is allowed, and anything outside 0..size fails without moving.
    // Example: size 100, SEEK_END with offset -10 moves to 90.
    if (to < 0 || to > static_cast<int64_t>(r->size)) return -1;
    r->pos = static_cast<size_t>(to);
    return to;
}

// The demuxer over a memory reader; everything it owns goes with it.
class Demuxer {
public:
    // The input is closed first; with custom I/O that leaves the I/O context, which is then freed
    // along with the buffer it currently holds in io->buffer.
    ~Demuxer() {
        if (ctx) Ff().avformat_close_input(&ctx);
        if (io) {
            Ff().av_freep(&io->buffer);
            Ff().avio_context_free(&io);
        }
    }
    // Returns an empty string on success or a message; on failure the destructor frees whatever
    // was set up.
    std::string Open(const uint8_t* data, size_t size) {
        reader = {data, size, 0};
        constexpr int kBuffer = 32768;
        auto* buffer = static_cast<uint8_t*>(Ff().av_malloc(kBuffer));
        if (!buffer) return "out of memory";
        // Read-only (write flag 0) and seekable through SeekMemory; from here on the context holds
        // the buffer.
        io = Ff().avio_alloc_context(buffer, kBuffer, 0, &reader, ReadPacket, nullptr, SeekMemory);
        if (!io) {
            Ff().av_free(buffer);
            return "out of memory";
        }
        ctx = Ff().avformat_alloc_context();
        if (!ctx) return "out of memory";
        ctx->pb = io;
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_GENPTS;  // times for every frame, also reordered ones
        // The whitelists limit probing and decoding to the listed formats and codecs.
        ctx->format_whitelist = Ff().av_strdup(kFormats);
        ctx->codec_whitelist = Ff().av_strdup(kCodecs);
        if (Ff().avformat_open_input(&ctx, nullptr, nullptr, nullptr) < 0) {
            ctx = nullptr;  // freed by the failed open
            return "not a movie container we read";
        }
        // Stream info reads ahead to fill the codec parameters that AvMovie::Open checks next.
        if (Ff().avformat_find_stream_info(ctx, nullptr) < 0) return "damaged movie container";
        return {};
    }
    MemoryReader reader{};
    AVIOContext* io = nullptr;
    AVFormatContext* ctx = nullptr;
};

// Returns an opened decoder, or nullptr on any failure; the codec whitelist is applied again
// through the open options.
AVCodecContext* OpenDecoder(const AVStream* st) {
    const AVCodec* codec = Ff().avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* c = Ff().avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    AVDictionary* opts = nullptr;
    Ff().av_dict_set(&opts, "codec_whitelist", kCodecs, 0);
    c->thread_count = 1;  // decoding stays on the calling thread
    bool ok =
        Ff().avcodec_parameters_to_context(c, st->codecpar) >= 0 && Ff().avcodec_open2(c, codec, &opts) >= 0;
    Ff().av_dict_free(&opts);
    // avcodec_free_context also sets c to nullptr, so a failed open returns nullptr.
    if (!ok) Ff().avcodec_free_context(&c);
    return c;
}

// Decodes a whole soundtrack into pcm as interleaved 16-bit samples at the stream's own rate: mono
// for one channel, stereo for two or more.
class SoundDecoder {
public:
    ~SoundDecoder() {
        Ff().swr_free(&swr);
        Ff().av_frame_free(&frame);
        Ff().avcodec_free_context(&dec);
    }
    bool Open(const AVStream* st) {
        dec = OpenDecoder(st);
        frame = Ff().av_frame_alloc();
        if (!dec || !frame) return false;
        int channels = dec->ch_layout.nb_channels;
        // A soundtrack with no channels or a rate outside 1..kMaxSoundRate is refused.
        if (channels < 1 || dec->sample_rate < 1 || dec->sample_rate > kMaxSoundRate) return false;
        pcm->channels = channels >= 2 ? 2 : 1;
        pcm->rate = dec->sample_rate;
        return true;
    }
    // Decodes one packet (null drains); false once the sound is unusable.
    bool Feed(const AVPacket* p) {
        if (Ff().avcodec_send_packet(dec, p) < 0 && p) return true;  // a damaged packet is skipped
        // When draining, a failed send still lets this loop collect the frames the decoder holds.
        while (Ff().avcodec_receive_frame(dec, frame) == 0) {
            bool ok = Append();
            Ff().av_frame_unref(frame);
            if (!ok) return false;
        }
        return true;
    }
    std::shared_ptr<audio::PcmData> pcm = std::make_shared<audio::PcmData>();

private:
    // Appends one frame's samples to pcm->samples; false means the whole soundtrack must be given
    // up.
    bool Append() {
        if (frame->nb_samples <= 0) return true;
        if (frame->sample_rate != pcm->rate) return true;  // a rate change mid-stream: dropped
        // The resampler is rebuilt whenever the sample format or channel layout changes; input and
        // output rates are equal, so it converts format and channels only.
        if (!swr || frame->format != inFormat ||
            Ff().av_channel_layout_compare(&frame->ch_layout, &inLayout) != 0) {
            Ff().swr_free(&swr);
            Ff().av_channel_layout_uninit(&inLayout);
            if (Ff().av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) return false;
            // A layout with no channel order gets the default layout for its channel count, so the
            // resampler can map the channels.
            if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
                Ff().av_channel_layout_default(&inLayout, inLayout.nb_channels);
            inFormat = frame->format;
            AVChannelLayout out;
            Ff().av_channel_layout_default(&out, pcm->channels);
            int r = Ff().swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, pcm->rate, &inLayout,
                                             static_cast<AVSampleFormat>(inFormat), pcm->rate, 0, nullptr);
            Ff().av_channel_layout_uninit(&out);
            if (r < 0 || Ff().swr_init(swr) < 0) return false;
        }
        size_t at = pcm->samples.size();
        // Room for 32 frames beyond the input, trimmed afterwards to what swr_convert wrote.
        // Example: 1024 stereo samples reserve (1024 + 32) * 2 = 2112 values.
        size_t add = static_cast<size_t>(frame->nb_samples + 32) * pcm->channels;
        // Going past kMaxDecodedSamples drops the whole soundtrack rather than cutting it short.
        if (at + add > audio::kMaxDecodedSamples) return false;
        pcm->samples.resize(at + add);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm->samples.data() + at)};
        int got = Ff().swr_convert(swr, out, frame->nb_samples + 32,
                                   const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        pcm->samples.resize(at + static_cast<size_t>(std::max(got, 0)) * pcm->channels);
        return got >= 0;
    }
    AVCodecContext* dec = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* swr = nullptr;
    AVChannelLayout inLayout{};
    // Together with swr being null, -1 makes the first frame build the resampler.
    int inFormat = -1;
};

}  // namespace

AvMovie::~AvMovie() {
    for (auto& p : packets_) Ff().av_packet_free(&p.packet);
    Ff().sws_freeContext(sws_);
    Ff().av_frame_free(&frame_);
    Ff().avcodec_free_context(&dec_);
}

Result<std::unique_ptr<AvMovie>> AvMovie::Open(const uint8_t* data, size_t size, bool rightHalfAlpha) {
    using R = Result<std::unique_ptr<AvMovie>>;
    // A failed library load is reported again on every open.
    if (!Ff().error.empty()) return R::Fail(Ff().error);
    // Quiets FFmpeg's logging for the whole process.
    Ff().av_log_set_level(AV_LOG_QUIET);
    Demuxer dm;
    std::string err = dm.Open(data, size);
    if (!err.empty()) return R::Fail(err);
    int vs = Ff().av_find_best_stream(dm.ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vs < 0) return R::Fail("no video stream");
    const AVStream* video = dm.ctx->streams[vs];
    const AVCodecParameters* par = video->codecpar;
    // Limits on each side and on the pixel count; the product is taken in 64 bits, so it cannot
    // overflow.
    if (par->width <= 0 || par->height <= 0 || par->width > kMaxMovieSide || par->height > kMaxMovieSide ||
        int64_t(par->width) * par->height > kMaxMoviePixels)
        return R::Fail("bad picture size");
    AVRational fps = video->avg_frame_rate;
    // The average rate is preferred, with the stream's base rate as the fallback.
    if (fps.num <= 0 || fps.den <= 0) fps = video->r_frame_rate;
    if (fps.num <= 0 || fps.den <= 0) return R::Fail("bad frame rate");

    auto movie = std::unique_ptr<AvMovie>(new AvMovie());
    movie->dec_ = OpenDecoder(video);
    movie->frame_ = Ff().av_frame_alloc();
    if (!movie->dec_ || !movie->frame_) return R::Fail("no decoder for the movie's video");
    movie->fpsNum_ = static_cast<uint32_t>(fps.num);
    movie->fpsDen_ = static_cast<uint32_t>(fps.den);
    movie->rightHalfAlpha_ = rightHalfAlpha;
    movie->codedW_ = par->width;
    // With rightHalfAlpha the left half of each picture is colour and the right half is its mask.
    // Example: width 641 gives outW_ 320, and Convert reads each mask pixel 321 columns to the
    // right; width 1 gives 0 and is refused.
    movie->outW_ = rightHalfAlpha ? par->width / 2 : par->width;
    movie->outH_ = par->height;
    if (movie->outW_ == 0) return R::Fail("movie too narrow for an alpha half");

    // Passing vs as the related stream picks the soundtrack that goes with the chosen video.
    int as = Ff().av_find_best_stream(dm.ctx, AVMEDIA_TYPE_AUDIO, -1, vs, nullptr, 0);
    std::unique_ptr<SoundDecoder> sound;
    if (as >= 0) {
        sound = std::make_unique<SoundDecoder>();
        if (!sound->Open(dm.ctx->streams[as])) sound.reset();  // a soundtrack that does not open: silent
    }

    AVPacket* pkt = Ff().av_packet_alloc();
    if (!pkt) return R::Fail("out of memory");
    size_t bytes = 0;
    // Reads the whole container now: video packets are kept for DecodeFrame, audio packets are
    // decoded at once, and other streams are dropped.
    while (Ff().av_read_frame(dm.ctx, pkt) >= 0) {
        if (pkt->stream_index == vs && pkt->size > 0) {
            bytes += static_cast<size_t>(pkt->size);
            // Fails on too many packets, or on more packet bytes than twice the file size plus 1
            // MiB. Example: a 10 MiB file allows 21 MiB.
            if (movie->packets_.size() >= kMaxPackets || bytes > 2 * size + (size_t(1) << 20)) {
                Ff().av_packet_free(&pkt);
                return R::Fail("movie holds too many frames");
            }
            PacketInfo info;
            info.packet = Ff().av_packet_alloc();
            if (!info.packet) {
                Ff().av_packet_free(&pkt);
                return R::Fail("out of memory");
            }
            int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            // A packet with no timestamp uses its index instead, so such packets keep file order.
            info.pts = t != AV_NOPTS_VALUE ? t : static_cast<int64_t>(movie->packets_.size());
            info.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
            // Moving the reference leaves pkt empty, so the unref below does not touch the kept
            // packet.
            Ff().av_packet_move_ref(info.packet, pkt);
            movie->packets_.push_back(info);
        } else if (sound && pkt->stream_index == as) {
            if (!sound->Feed(pkt)) sound.reset();
        }
        Ff().av_packet_unref(pkt);
    }
    Ff().av_packet_free(&pkt);
    // Draining collects the frames the decoder still holds; a soundtrack that stays empty is not
    // kept.
    if (sound && sound->Feed(nullptr) && sound->pcm->Frames() > 0) movie->sound_ = sound->pcm;
    if (movie->packets_.empty()) return R::Fail("movie has no frames");
    if (!movie->packets_[0].key) movie->packets_[0].key = true;  // decoding can only start somewhere

    // Frame n is the packet with the n-th smallest presentation time.
    std::vector<int> byTime(movie->packets_.size());
    // stable_sort keeps file order among equal times, so frame numbers do not depend on the sort.
    for (size_t i = 0; i < byTime.size(); ++i) byTime[i] = static_cast<int>(i);
    std::stable_sort(byTime.begin(), byTime.end(),
                     [&](int a, int b) { return movie->packets_[a].pts < movie->packets_[b].pts; });
    for (int i : byTime) {
        movie->order_.push_back(movie->packets_[i].pts);
        movie->packetOfFrame_.push_back(i);
    }
    // Opaque black until a frame is converted.
    movie->pixels_.assign(static_cast<size_t>(movie->outW_) * movie->outH_, 0xFF000000u);
    // Decoding frame 0 here both checks that the video plays and fills pixels_.
    if (!movie->DecodeFrame(0)) return R::Fail("first frame does not decode");
    return R::Ok(std::move(movie));
}

int AvMovie::KeyPacketFor(int frame) const {
    // A key frame at or before the frame's packet whose own time is not after the frame's, so
    // that frames shown before a key frame but sent after it still have their references.
    int p = packetOfFrame_[frame];
    int64_t t = order_[frame];
    // Open marks packet 0 as a key packet, so the fallback to 0 still starts from one.
    for (int i = p; i > 0; --i)
        if (packets_[i].key && packets_[i].pts <= t) return i;
    return 0;
}

// order_ is sorted by Open, so lower_bound finds the first frame whose time is at least pts; a
// time past the last frame maps to the last frame.
int AvMovie::FrameOfPts(int64_t pts) const {
    auto it = std::lower_bound(order_.begin(), order_.end(), pts);
    if (it == order_.end()) return FrameCount() - 1;
    return static_cast<int>(it - order_.begin());
}

bool AvMovie::DecodeFrame(int n) {
    // Out-of-range frame numbers are clamped, and asking for the frame already shown does no work.
    n = std::clamp(n, 0, FrameCount() - 1);
    if (n == current_) return true;
    int key = KeyPacketFor(n);
    // Onwards from the decoder's place: to a frame whose key frame was already sent, or to the very
    // next frame. After the end was drained the decoder still holds the frames it had not given
    // out, so the last frames of a movie are not decoded again from their key frame.
    bool forward =
        lastOut_ >= 0 && n > lastOut_ && (static_cast<size_t>(key) < nextPacket_ || n == lastOut_ + 1);
    // Example: with lastOut_ 10 and nextPacket_ 14, frame 12 with key packet 5 goes on from the
    // decoder's place, while frame 30 with key packet 25 flushes and restarts at packet 25.
    if (!forward) {
        // Flushing drops the decoder's buffered frames and references, so decoding restarts from
        // the key packet alone.
        Ff().avcodec_flush_buffers(dec_);
        nextPacket_ = static_cast<size_t>(key);
        drained_ = false;
        lastOut_ = -1;
    }
    // Every pass receives a frame, sends a packet or drains once, so the loop ends.
    for (;;) {
        int r = Ff().avcodec_receive_frame(dec_, frame_);
        if (r == 0) {
            ++decodedFrames_;
            int64_t t =
                frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : frame_->pts;
            // A frame with no time is taken as the one after the last frame given out.
            int index = t != AV_NOPTS_VALUE ? FrameOfPts(t) : lastOut_ + 1;
            // lastOut_ grows by at least 1 per frame, so a frame whose time maps backwards still
            // moves the decoder forward.
            lastOut_ = std::max(index, lastOut_ + 1);
            if (lastOut_ >= n) {
                Convert(frame_);
                Ff().av_frame_unref(frame_);
                current_ = n;
                return true;
            }
            Ff().av_frame_unref(frame_);
            continue;
        }
        // Any result other than EAGAIN, or EAGAIN after the end was already sent, means no more
        // frames will come.
        if (r != AVERROR(EAGAIN) || drained_) break;
        if (nextPacket_ < packets_.size()) {
            Ff().avcodec_send_packet(dec_, packets_[nextPacket_++].packet);  // a damaged packet is skipped
        } else {
            // A null packet tells the decoder the input is over, so it gives out its remaining
            // frames.
            Ff().avcodec_send_packet(dec_, nullptr);
            drained_ = true;
        }
    }
    // The frame did not come out: keep the last picture.
    current_ = n;
    return false;
}

// Scales a picture to codedW_ by outH_ in BGRA. With rightHalfAlpha it goes into full_, and each
// output pixel joins a left-half pixel with the one maskOffset columns to its right through
// WithMaskAlpha.
void AvMovie::Convert(const AVFrame* f) {
    if (f->width <= 0 || f->height <= 0) return;
    // The cached context is reused while sizes and formats stay the same.
    sws_ =
        Ff().sws_getCachedContext(sws_, f->width, f->height, static_cast<AVPixelFormat>(f->format), codedW_,
                                  outH_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return;
    uint32_t* target = pixels_.data();
    if (rightHalfAlpha_) {
        full_.resize(static_cast<size_t>(codedW_) * outH_);
        target = full_.data();
    }
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(target), nullptr, nullptr, nullptr};
    // BGRA is one packed plane of 4 bytes per pixel.
    int dstStride[4] = {codedW_ * 4, 0, 0, 0};
    Ff().sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, dstStride);
    if (!rightHalfAlpha_) return;
    int maskOffset = codedW_ - outW_;
    for (int y = 0; y < outH_; ++y) {
        const uint32_t* src = full_.data() + static_cast<size_t>(y) * codedW_;
        uint32_t* row = pixels_.data() + static_cast<size_t>(y) * outW_;
        for (int x = 0; x < outW_; ++x) row[x] = WithMaskAlpha(src[x], src[x + maskOffset]);
    }
}

// Each call makes a new source over the same decoded samples.
Result<std::unique_ptr<audio::Source>> AvMovie::OpenSound() const {
    using R = Result<std::unique_ptr<audio::Source>>;
    if (!sound_) return R::Fail("no soundtrack");
    return R::Ok(std::make_unique<audio::PcmSource>(sound_));
}

// Checks only signature bytes near the start; the at helper refuses any pattern that would run
// past n.
bool LooksLikeMovie(const uint8_t* d, size_t n) {
    if (!d) return false;
    auto at = [&](size_t off, const char* s) {
        size_t len = std::strlen(s);
        return n >= off + len && std::memcmp(d + off, s, len) == 0;
    };
    if (at(0, "OggS")) return true;
    if (at(4, "ftyp")) return true;                   // MP4, MOV, 3GP
    if (at(0, "RIFF") && at(8, "AVI ")) return true;  // AVI
    if (at(0, "\x1A\x45\xDF\xA3")) return true;       // Matroska, WebM
    if (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1 && (d[3] == 0xBA || d[3] == 0xB3)) return true;  // MPEG
    // Transport streams carry 188-byte packets that begin with 0x47, so two sync bytes 188 apart
    // are required.
    return n > 188 && d[0] == 0x47 && d[188] == 0x47;  // MPEG transport stream
}

Result<std::unique_ptr<MovieFile>> OpenMovieFile(const uint8_t* data, size_t size, bool rightHalfAlpha) {
    using R = Result<std::unique_ptr<MovieFile>>;
    // Ogg data goes to OggMovie without touching FFmpeg.
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
        auto m = OggMovie::Open(data, size, rightHalfAlpha);
        if (!m.ok()) return R::Fail(m.error);
        return R::Ok(std::move(m.value));
    }
    // Data with no known signature is refused before AvMovie::Open, which is what loads FFmpeg.
    if (!LooksLikeMovie(data, size)) return R::Fail("not a movie");
    auto m = AvMovie::Open(data, size, rightHalfAlpha);
    if (!m.ok()) return R::Fail(m.error);
    return R::Ok(std::move(m.value));
}

}  // namespace plat::video
