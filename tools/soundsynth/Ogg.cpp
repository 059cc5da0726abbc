/*
 * Converts between mono float samples and Ogg Vorbis bytes held in memory. Encoding passes samples
 * through the Vorbis analysis stages into packets, packs those into Ogg pages and appends each
 * page to the result. Decoding runs vorbisfile over a string through a read callback and collects
 * the first channel.
 */
#include "Ogg.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cstring>

#include <algorithm>

namespace soundsynth {
namespace {

// A fixed stream serial number: nothing else here varies from run to run, so the file is
// reproducible, which the build's content check relies on.
constexpr int STREAM_SERIAL = 0x55707764;

// Borrows the string, which must outlive the decoder; at never passes its end.
struct Memory {
  const std::string* bytes;
  size_t at = 0;
};

// Follows fread's contract, returning whole items read. At the end of the bytes it copies nothing
// and returns 0, which vorbisfile takes as end of file.
size_t ReadMemory(void* into, size_t size, size_t count, void* source) {
  auto& m = *static_cast<Memory*>(source);
  const size_t n = std::min(size * count, m.bytes->size() - m.at);
  std::memcpy(into, m.bytes->data() + m.at, n);
  m.at += n;
  return size == 0 ? 0 : n / size;
}

// The page points into libogg's own buffers, which later stream calls may reuse, so its bytes are
// copied out at once.
void Append(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}  // namespace

std::string EncodeOggVorbis(const std::vector<float>& samples, int rate, float quality) {
  vorbis_info info;
  vorbis_info_init(&info);
  // Nothing but info has been set up at this point, so it alone needs clearing.
  if (vorbis_encode_init_vbr(&info, 1, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "upward_soundsynth");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, STREAM_SERIAL);

  std::string out;
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  // The three headers must come first and in this order. Flushing them before any samples go in
  // makes the audio start on a fresh page, as the Vorbis format requires.
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

  constexpr size_t CHUNK = 4096;
  size_t at = 0;
  bool ended = false;
  while (!ended) {
    const size_t n = std::min(CHUNK, samples.size() - at);
    // Reporting zero samples marks the end and lets the encoder release its last blocks. Empty
    // input gets here on the first pass.
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);  // end of stream
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) buffer[0][i] = std::clamp(samples[at + i], -1.0f, 1.0f);
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      // No packet is requested here because the bitrate manager takes the block and hands out the
      // packets below.
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          Append(out, page);
          if (ogg_page_eos(&page) != 0) ended = true;
        }
      }
    }
    // If no page with the end flag came out above, this pushes out what remains and guarantees
    // that the loop ends.
    if (n == 0 && !ended) {
      while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);
      ended = true;
    }
  }

  // Torn down in reverse of setup, since the block refers to the dsp state and that to info.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<float> DecodeOggVorbis(const std::string& bytes, int* rate) {
  Memory memory{&bytes};
  OggVorbis_File file;
  // Without a seek callback the stream is read strictly front to back; without a close callback
  // the bytes stay the caller's.
  const ov_callbacks callbacks{&ReadMemory, nullptr, nullptr, nullptr};
  if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) return {};
  std::vector<float> out;
  const vorbis_info* info = ov_info(&file, -1);
  if (info != nullptr) *rate = static_cast<int>(info->rate);
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long n = ov_read_float(&file, &pcm, 4096, &section);
    // Zero means the end and a negative count an error; either way the samples decoded so far are
    // kept.
    if (n <= 0) break;
    out.insert(out.end(), pcm[0], pcm[0] + n);
  }
  ov_clear(&file);
  return out;
}

}  // namespace soundsynth
