/*
 * Encodes a short video, optionally with a stereo tone, into an in-memory FFmpeg container. A
 * custom AVIO context sends muxer output into a Sink vector and supports seeking, so a muxer can
 * go back and patch earlier bytes. EncodeAv opens the video encoder, then the audio one when
 * asked, and writes the header. It then encodes and flushes all video frames, then all audio
 * frames, and writes the trailer. A failure at any step returns an empty vector, and each Stream
 * frees its frame and codec context on scope exit.
 */
#include "tests/support/av_encode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstring>

namespace videotest {

namespace {

struct Sink {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

// Writes at pos, overwriting earlier bytes after a seek back and growing the vector past its end.
// With pos 10, size 12 and n 5, the vector becomes 15 bytes.
int WritePacket(void* opaque, uint8_t* buf, int n) {
    auto* s = static_cast<Sink*>(opaque);
    if (s->pos + n > s->bytes.size()) s->bytes.resize(s->pos + n);
    std::memcpy(s->bytes.data() + s->pos, buf, n);
    s->pos += n;
    return n;
}

// An AVSEEK_SIZE query reports the total length without moving. Masking with 3 keeps SEEK_SET,
// SEEK_CUR or SEEK_END and drops extra flag bits.
int64_t SeekSink(void* opaque, int64_t offset, int whence) {
    auto* s = static_cast<Sink*>(opaque);
    if (whence & AVSEEK_SIZE) return static_cast<int64_t>(s->bytes.size());
    int64_t base = (whence & 3) == SEEK_CUR   ? static_cast<int64_t>(s->pos)
                   : (whence & 3) == SEEK_END ? static_cast<int64_t>(s->bytes.size())
                                              : 0;
    s->pos = static_cast<size_t>(base + offset);
    return base + offset;
}

struct Stream {
    AVCodecContext* enc = nullptr;
    AVStream* st = nullptr;
    AVFrame* frame = nullptr;
    ~Stream() {
        av_frame_free(&frame);
        avcodec_free_context(&enc);
    }
};

// A null frame puts the encoder into flushing. Every packet it has ready is then written, its
// timestamps rescaled from the encoder's time base to the stream's, which the muxer may change in
// avformat_write_header.
bool Drain(AVFormatContext* fmt, Stream& s, const AVFrame* frame) {
    if (avcodec_send_frame(s.enc, frame) < 0) return false;
    AVPacket* pkt = av_packet_alloc();
    while (avcodec_receive_packet(s.enc, pkt) == 0) {
        av_packet_rescale_ts(pkt, s.enc->time_base, s.st->time_base);
        pkt->stream_index = s.st->index;
        av_interleaved_write_frame(fmt, pkt);
    }
    av_packet_free(&pkt);
    return true;
}

}  // namespace

bool HaveEncoder(const char* name) {
    return avcodec_find_encoder_by_name(name) != nullptr;
}

std::vector<uint8_t> EncodeAv(const AvClip& clip, const std::function<Yuv(int, int, int)>& pixel) {
    av_log_set_level(AV_LOG_QUIET);
    Sink sink;
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, clip.container.c_str(), nullptr) < 0) return {};
    // The buffer belongs to the AVIO context from here on and is freed through io->buffer at the
    // end.
    auto* buffer = static_cast<uint8_t*>(av_malloc(65536));
    AVIOContext* io = avio_alloc_context(buffer, 65536, 1, &sink, nullptr, WritePacket, SeekSink);
    fmt->pb = io;
    // Marks pb as caller-owned, so freeing the format context leaves it for avio_context_free
    // below.
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    bool ok = true;

    Stream video;
    const AVCodec* vc = avcodec_find_encoder_by_name(clip.codec.c_str());
    ok = vc != nullptr;
    if (ok) {
        video.enc = avcodec_alloc_context3(vc);
        video.enc->width = clip.width;
        video.enc->height = clip.height;
        video.enc->time_base = AVRational{1, clip.fps};
        video.enc->framerate = AVRational{clip.fps, 1};
        video.enc->pix_fmt = AV_PIX_FMT_YUV420P;
        video.enc->gop_size = clip.keyEvery;
        video.enc->max_b_frames = clip.bFrames;
        // About two bits per pixel per second: 64x32 at 10 fps gives 40960 bits a second.
        video.enc->bit_rate = int64_t(clip.width) * clip.height * clip.fps * 2;
        video.enc->thread_count = 1;
        // Containers that want codec headers out of band get them as extradata.
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER) video.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (clip.codec == "libx264") {
            av_opt_set(video.enc->priv_data, "preset", "ultrafast", 0);
            av_opt_set(video.enc->priv_data, "crf", "10", 0);
            if (clip.bFrames) av_opt_set(video.enc->priv_data, "x264-params", "bframes=2:b-adapt=0", 0);
        } else {
            // Encoders other than libx264 have their quantiser pinned to 2, a fine one.
            video.enc->qmin = video.enc->qmax = 2;
        }
        ok = avcodec_open2(video.enc, vc, nullptr) >= 0;
    }
    if (ok) {
        video.st = avformat_new_stream(fmt, nullptr);
        video.st->time_base = video.enc->time_base;
        video.st->avg_frame_rate = AVRational{clip.fps, 1};
        avcodec_parameters_from_context(video.st->codecpar, video.enc);
        video.frame = av_frame_alloc();
        video.frame->format = AV_PIX_FMT_YUV420P;
        video.frame->width = clip.width;
        video.frame->height = clip.height;
        ok = av_frame_get_buffer(video.frame, 0) >= 0;
    }

    Stream audio;
    if (ok && clip.audioFrames > 0) {
        // MPEG gets MP2 with interleaved 16-bit samples; other containers get AAC with planar
        // float. The sample writing below handles both layouts.
        const AVCodec* ac = avcodec_find_encoder_by_name(clip.container == "mpeg" ? "mp2" : "aac");
        ok = ac != nullptr;
        if (ok) {
            audio.enc = avcodec_alloc_context3(ac);
            audio.enc->sample_rate = 44100;
            av_channel_layout_default(&audio.enc->ch_layout, 2);
            audio.enc->sample_fmt = clip.container == "mpeg" ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
            audio.enc->bit_rate = 128000;
            audio.enc->time_base = AVRational{1, 44100};
            if (fmt->oformat->flags & AVFMT_GLOBALHEADER) audio.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            ok = avcodec_open2(audio.enc, ac, nullptr) >= 0;
        }
        if (ok) {
            audio.st = avformat_new_stream(fmt, nullptr);
            audio.st->time_base = audio.enc->time_base;
            avcodec_parameters_from_context(audio.st->codecpar, audio.enc);
            audio.frame = av_frame_alloc();
            audio.frame->format = audio.enc->sample_fmt;
            // Each frame sent must carry exactly the encoder's frame_size samples.
            audio.frame->nb_samples = audio.enc->frame_size;
            audio.frame->sample_rate = 44100;
            av_channel_layout_copy(&audio.frame->ch_layout, &audio.enc->ch_layout);
            ok = av_frame_get_buffer(audio.frame, 0) >= 0;
        }
    }
    if (ok) ok = avformat_write_header(fmt, nullptr) >= 0;

    for (int f = 0; ok && f < clip.frames; ++f) {
        // The encoder may still hold the previous frame's buffers, so they are made writable
        // before being filled again.
        av_frame_make_writable(video.frame);
        for (int y = 0; y < clip.height; ++y)
            for (int x = 0; x < clip.width; ++x) {
                Yuv c = pixel(f, x, y);
                video.frame->data[0][y * video.frame->linesize[0] + x] = c.y;
                // 4:2:0 chroma is taken from even x and even y only. Pixel (4,2) also writes
                // chroma at (2,1); pixel (5,3) writes only luma.
                if ((x & 1) == 0 && (y & 1) == 0) {
                    video.frame->data[1][(y / 2) * video.frame->linesize[1] + x / 2] = c.u;
                    video.frame->data[2][(y / 2) * video.frame->linesize[2] + x / 2] = c.v;
                }
            }
        // pts counts frames because the encoder's time base is 1/fps.
        video.frame->pts = f;
        ok = Drain(fmt, video, video.frame);
    }
    // Flushing emits packets the encoder still holds back, such as those delayed by B-frames.
    if (ok) Drain(fmt, video, nullptr);

    // The last frame is padded with silence: with frame_size 1024 and 1500 audio frames, the
    // second frame has 476 tone samples and 548 zeros.
    for (int done = 0; ok && audio.enc && done < clip.audioFrames; done += audio.enc->frame_size) {
        av_frame_make_writable(audio.frame);
        for (int i = 0; i < audio.enc->frame_size; ++i) {
            float v =
                done + i < clip.audioFrames ? static_cast<float>(0.3 * std::sin((done + i) * 0.0627)) : 0.0f;
            for (int c = 0; c < 2; ++c) {
                // Planar float gives each channel its own plane; packed S16 interleaves left and
                // right in data[0].
                if (audio.enc->sample_fmt == AV_SAMPLE_FMT_FLTP)
                    reinterpret_cast<float*>(audio.frame->data[c])[i] = v;
                else
                    reinterpret_cast<int16_t*>(audio.frame->data[0])[2 * i + c] =
                        static_cast<int16_t>(v * 32767);
            }
        }
        // pts counts samples because the audio time base is 1/44100.
        audio.frame->pts = done;
        ok = Drain(fmt, audio, audio.frame);
    }
    if (ok && audio.enc) Drain(fmt, audio, nullptr);

    if (ok) ok = av_write_trailer(fmt) >= 0;
    // Freed through io->buffer rather than the local pointer, since the AVIO context may have
    // replaced its buffer.
    av_freep(&io->buffer);
    avio_context_free(&io);
    avformat_free_context(fmt);
    if (!ok) return {};
    return sink.bytes;
}

}  // namespace videotest
