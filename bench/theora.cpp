// Decoding a 1280x720 Theora movie, frames per second (decode and colour conversion), against the
// same bytes decoded by FFmpeg and converted by swscale.
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "bench/movie_bench.h"
#include "tests/support/theora_encode.cpp"

namespace {

// Encoded on the first call and shared by both benchmarks; each calls it before its timed loop, so
// the encode is never timed.
const std::vector<uint8_t>& Movie() {
    static const std::vector<uint8_t> bytes =
        videotest::EncodeTheora(1280, 720, 48, 30, 1, 24, moviebench::MovingTexture);
    return bytes;
}

void BM_Theora720pDecode(benchmark::State& state) {
    moviebench::DecodeEveryFrame(state, Movie());
}
BENCHMARK(BM_Theora720pDecode)->Unit(benchmark::kMillisecond);

// The reference: FFmpeg's demuxer and decoder on the movie in memory, swscale to BGRA, every frame
// in turn, wrapping, as above.
struct Memory {
    // Not owned; it points at the static movie bytes.
    const std::vector<uint8_t>* bytes;
    size_t pos = 0;
    // AVIO read callback: copies up to n bytes from pos and advances pos, and returns AVERROR_EOF
    // once every byte has been handed out. No seek callback is passed, so the context cannot seek.
    static int Read(void* opaque, uint8_t* buf, int n) {
        auto* m = static_cast<Memory*>(opaque);
        size_t left = m->bytes->size() - m->pos;
        if (left == 0) return AVERROR_EOF;
        size_t k = std::min(left, size_t(n));
        std::memcpy(buf, m->bytes->data() + m->pos, k);
        m->pos += k;
        return int(k);
    }
};

void BM_Theora720pFfmpegSwscale(benchmark::State& state) {
    Memory mem{&Movie()};
    // The buffer comes from av_malloc because AVIO may free or replace it; for that reason the
    // cleanup frees io->buffer and not this pointer.
    auto* io = avio_alloc_context(static_cast<uint8_t*>(av_malloc(65536)), 65536, 0, &mem, &Memory::Read,
                                  nullptr, nullptr);
    AVFormatContext* fmt = avformat_alloc_context();
    fmt->pb = io;
    // With no file name, the ogg demuxer is named outright and reads through the custom pb set
    // above.
    if (avformat_open_input(&fmt, nullptr, av_find_input_format("ogg"), nullptr) < 0 ||
        avformat_find_stream_info(fmt, nullptr) < 0) {
        state.SkipWithError("FFmpeg does not open the movie");
        return;
    }
    const int vs = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(fmt->streams[vs]->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, fmt->streams[vs]->codecpar);
    // One decoding thread, matching the one-core measure.
    dec->thread_count = 1;
    avcodec_open2(dec, codec, nullptr);
    std::vector<AVPacket*> packets;
    // Every video packet is read before timing starts, so demuxing is kept out of the timed loop;
    // packets of other streams are freed straight away.
    for (AVPacket* p = av_packet_alloc(); av_read_frame(fmt, p) >= 0; p = av_packet_alloc()) {
        if (p->stream_index == vs)
            packets.push_back(p);
        else
            av_packet_free(&p);
    }
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<uint32_t> pixels(size_t(1280) * 720);
    size_t next = 0;
    for (auto _ : state) {
        // Sends packets until the decoder yields a frame. At the end of the list it flushes the
        // decoder and starts again from the first packet, so iterations can run past the movie's
        // length.
        for (;;) {
            if (next == packets.size()) {
                avcodec_flush_buffers(dec);
                next = 0;
            }
            avcodec_send_packet(dec, packets[next++]);
            if (avcodec_receive_frame(dec, frame) == 0) break;
        }
        // Created on the first frame and reused while the size and format stay the same.
        sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), 1280, 720,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
        int stride[4] = {1280 * 4, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        av_frame_unref(frame);
        benchmark::DoNotOptimize(pixels.data());
    }
    // A rate counter: iterations divided by elapsed seconds.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    sws_freeContext(sws);
    av_frame_free(&frame);
    for (AVPacket*& p : packets) av_packet_free(&p);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    av_freep(&io->buffer);
    avio_context_free(&io);
}
BENCHMARK(BM_Theora720pFfmpegSwscale)->Unit(benchmark::kMillisecond);

}  // namespace
