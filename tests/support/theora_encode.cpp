/*
 * Builds an Ogg Theora file in memory from a pixel function, optionally with a Vorbis mono tone in
 * a second logical stream. Pages go into one byte vector in a fixed order: the Theora
 * identification page, the Vorbis identification page, the Vorbis comment and setup headers, the
 * remaining Theora headers, every video page, and then every audio page. The audio pages all
 * follow the last video page rather than being interleaved with it by time. An empty vector means
 * the encoder could not be created.
 */
#include "tests/support/theora_encode.h"

#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>

#include "tests/support/vorbis_stream.h"

namespace videotest {

namespace {
// A page is written as its header bytes followed by its body bytes.
void Emit(std::vector<uint8_t>& out, const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
}
}  // namespace

std::vector<uint8_t> EncodeTheora(int w, int h, int frames, int fpsNum, int fpsDen, int keyEvery,
                                  const std::function<Yuv(int, int, int)>& pixel, int audioFrames,
                                  int quality) {
    std::vector<uint8_t> out;
    th_info ti;
    th_info_init(&ti);
    ti.frame_width = static_cast<ogg_uint32_t>(w);
    ti.frame_height = static_cast<ogg_uint32_t>(h);
    ti.pic_width = ti.frame_width;
    ti.pic_height = ti.frame_height;
    ti.fps_numerator = static_cast<ogg_uint32_t>(fpsNum);
    ti.fps_denominator = static_cast<ogg_uint32_t>(fpsDen);
    ti.pixel_fmt = TH_PF_420;
    ti.colorspace = TH_CS_UNSPECIFIED;
    ti.quality = quality;
    // A granule shift of 6 leaves 6 bits of each granule position for the frames since the last
    // key frame.
    ti.keyframe_granule_shift = 6;
    th_enc_ctx* enc = th_encode_alloc(&ti);
    th_info_clear(&ti);
    if (!enc) return out;
    ogg_uint32_t key = static_cast<ogg_uint32_t>(keyEvery);
    th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &key, sizeof key);
    ogg_stream_state vs, as;
    // The serial numbers 101 and 202 tell the video and audio streams apart within the one file.
    ogg_stream_init(&vs, 101);
    ogg_stream_init(&as, 202);
    th_comment tc;
    th_comment_init(&tc);
    ogg_packet op;
    ogg_page og;
    bool first = true;
    while (th_encode_flushheader(enc, &tc, &op) > 0) {
        ogg_stream_packetin(&vs, &op);
        // Only the first header, the identification header, is flushed at once, so it becomes the
        // file's first page. The remaining headers wait for the flush after the audio headers.
        if (first) {
            while (ogg_stream_flush(&vs, &og)) Emit(out, og);
            first = false;
        }
    }

    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    bool audio = audioFrames > 0;
    if (audio) {
        vorbis_info_init(&vi);
        // The audio is mono at 44100 Hz, with a VBR quality of 0.3.
        vorbis_encode_init_vbr(&vi, 1, 44100, 0.3f);
        vorbis_comment_init(&vc);
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_packet h0, h1, h2;
        vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
        ogg_stream_packetin(&as, &h0);
        while (ogg_stream_flush(&as, &og)) Emit(out, og);
        ogg_stream_packetin(&as, &h1);
        ogg_stream_packetin(&as, &h2);
        while (ogg_stream_flush(&as, &og)) Emit(out, og);
    }
    while (ogg_stream_flush(&vs, &og)) Emit(out, og);

    // Each chroma plane is a quarter of the luma plane: at 64 x 32, y holds 2048 bytes and u and v
    // hold 512 each.
    std::vector<uint8_t> y(static_cast<size_t>(w) * h), u(static_cast<size_t>(w / 2) * (h / 2)), v(u.size());
    for (int f = 0; f < frames; ++f) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                Yuv c = pixel(f, i, j);
                y[j * w + i] = c.y;
                // Chroma is taken from the top-left pixel of each 2 x 2 block.
                if ((i & 1) == 0 && (j & 1) == 0) {
                    u[(j / 2) * (w / 2) + i / 2] = c.u;
                    v[(j / 2) * (w / 2) + i / 2] = c.v;
                }
            }
        th_ycbcr_buffer buf = {
            {w, h, w, y.data()}, {w / 2, h / 2, w / 2, u.data()}, {w / 2, h / 2, w / 2, v.data()}};
        th_encode_ycbcr_in(enc, buf);
        int last;
        // The second argument marks the final frame's packet as the end of the stream. Pageout
        // emits only full pages, and the flush below emits the rest.
        while ((last = th_encode_packetout(enc, f == frames - 1, &op)) > 0) {
            ogg_stream_packetin(&vs, &op);
            while (ogg_stream_pageout(&vs, &og)) Emit(out, og);
        }
    }
    while (ogg_stream_flush(&vs, &og)) Emit(out, og);

    if (audio) {
        // The sample at frame n is 0.3 sin(0.0627 n), a tone of about 440 Hz at 44100 Hz.
        audiotest::EncodeVorbisFrames(
            vd, vb, as, 1, audioFrames,
            [](int frame, int) { return static_cast<float>(0.3 * std::sin(frame * 0.0627)); },
            [&out](const ogg_page& page) { Emit(out, page); });
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    // Both streams are cleared, even the audio one when no audio was written, because both were
    // initialised above.
    ogg_stream_clear(&vs);
    ogg_stream_clear(&as);
    th_comment_clear(&tc);
    th_encode_free(enc);
    return out;
}

}  // namespace videotest
