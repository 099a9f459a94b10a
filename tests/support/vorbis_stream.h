// The sound part of the test encoders (Ogg Vorbis files, and the soundtrack of the Theora test
// movies): samples fed through a Vorbis encoder into an Ogg stream, up to its last page.
#pragma once

#include <vorbis/codec.h>

namespace audiotest {

// Feeds `frames` frames of sample(frame, channel) in blocks of 1024, then the end of the stream;
// every page the stream fills goes to emit(page).
template <typename Sample, typename Emit>
void EncodeVorbisFrames(vorbis_dsp_state& vd, vorbis_block& vb, ogg_stream_state& os, int channels,
                        int frames, Sample&& sample, Emit&& emit) {
    ogg_page og;
    int done = 0;
    bool eos = false;
    while (!eos) {
        const int n = frames - done < 1024 ? frames - done : 1024;
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buf[c][i] = sample(done + i, c);
            vorbis_analysis_wrote(&vd, n);
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    emit(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (n <= 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) {
                emit(og);
                if (ogg_page_eos(&og)) eos = true;
            }
        }
    }
}

}  // namespace audiotest
