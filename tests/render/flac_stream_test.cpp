/*
 * Checks the writer's FLAC output with libFLAC's decoder, for lengths around the size of a part.
 * Each case writes the same audio to a .flac and a .wav through AudioFileWriter, then decodes the
 * first with libFLAC and the second with libsndfile and expects equal integers. The decoder's
 * callbacks gather samples, frame positions, stream info and errors in a Decoded, which both the
 * full decode and the seeking helper use. Frame numbering is checked directly and again by
 * seeking.
 */
#include "render/flac_stream.h"

#include <FLAC/stream_decoder.h>
#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "render/audio_file.h"

namespace kov::render {
namespace {

namespace fs = std::filesystem;

// What libFLAC's own decoder finds in a file: every frame's checksums and
// the signature of the whole audio are checked as it decodes.
struct Decoded {
  // Has to be checked first: the other fields describe the stream only if the decoder could start.
  bool opened = false;
  bool md5Ok = false;
  unsigned errors = 0;
  FLAC__StreamMetadata_StreamInfo info{};
  std::vector<int32_t> samples;       // interleaved
  std::vector<uint64_t> frameStarts;  // each frame's first sample, as its header says
};

FLAC__StreamDecoderWriteStatus onFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void* data) {
  auto& d = *static_cast<Decoded*>(data);
  // libFLAC turns a frame number in the header into a sample number before this call, so the union
  // member read here is the valid one for fixed block sizes too.
  d.frameStarts.push_back(frame->header.number.sample_number);
  // blocksize counts samples of one channel. Reading buffer[1] requires a stream of two channels.
  for (uint32_t i = 0; i < frame->header.blocksize; ++i) {
    d.samples.push_back(buffer[0][i]);
    d.samples.push_back(buffer[1][i]);
  }
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}
void onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data) {
  if (m->type == FLAC__METADATA_TYPE_STREAMINFO)
    static_cast<Decoded*>(data)->info = m->data.stream_info;
}
void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
  // The decoder looks for the next frame after an error and goes on, so one damaged file can count
  // several.
  ++static_cast<Decoded*>(data)->errors;
}

Decoded decodeFlac(const std::string& path) {
  Decoded d;
  FLAC__StreamDecoder* dec = FLAC__stream_decoder_new();
  // Must come before the init call: libFLAC refuses settings once the decoder is initialised.
  FLAC__stream_decoder_set_md5_checking(dec, true);
  d.opened = FLAC__stream_decoder_init_file(dec, path.c_str(), onFrame, onMetadata, onError, &d) ==
             FLAC__STREAM_DECODER_INIT_STATUS_OK;
  if (d.opened) FLAC__stream_decoder_process_until_end_of_stream(dec);
  d.md5Ok = FLAC__stream_decoder_finish(dec);  // false when the signature differs
  FLAC__stream_decoder_delete(dec);
  return d;
}

// The samples of frames [from, from + n) after seeking there.
std::vector<int32_t> seekAndRead(const std::string& path, uint64_t from, size_t n) {
  Decoded d;
  FLAC__StreamDecoder* dec = FLAC__stream_decoder_new();
  std::vector<int32_t> out;
  if (FLAC__stream_decoder_init_file(dec, path.c_str(), onFrame, onMetadata, onError, &d) ==
          FLAC__STREAM_DECODER_INIT_STATUS_OK &&
      FLAC__stream_decoder_seek_absolute(dec, from)) {
    // The seek already passes onFrame the rest of the frame that holds from, starting at that very
    // sample. Further frames are decoded only while that is less than n frames.
    while (d.samples.size() < 2 * n && FLAC__stream_decoder_process_single(dec) &&
           FLAC__stream_decoder_get_state(dec) != FLAC__STREAM_DECODER_END_OF_STREAM) {
    }
    out.assign(d.samples.begin(),
               d.samples.begin() + static_cast<ptrdiff_t>(std::min(d.samples.size(), 2 * n)));
  }
  FLAC__stream_decoder_finish(dec);
  FLAC__stream_decoder_delete(dec);
  return out;
}

std::vector<int32_t> wavSamples(const std::string& path, int bits) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  // If the file does not open, info.frames is still 0 and the result is empty.
  std::vector<int32_t> out(static_cast<size_t>(info.frames) * 2);
  if (f) {
    sf_readf_int(f, out.data(), info.frames);
    sf_close(f);
  }
  // A 16-bit sample of 1000 arrives as 65536000, and shifting by 16 gives 1000 again. The shift
  // keeps the sign, so -65536 becomes -1.
  for (int32_t& v : out) v >>= 32 - bits;  // libsndfile gives full-scale 32-bit
  return out;
}

std::vector<float> noisyTone(size_t frames) {
  std::vector<float> s(2 * frames);
  uint32_t x = 12345;
  for (size_t i = 0; i < frames; ++i) {
    x = x * 1664525u + 1013904223u;
    const float noise = static_cast<float>(static_cast<int32_t>(x)) / 2147483648.0f;
    const float tone = 0.4f * std::sin(static_cast<float>(i) * 0.05f);
    // The peaks stay under 0.45 on the left and 0.41 on the right, so nothing clips. Both channels
    // share the tone, inverted, and the noise.
    s[2 * i] = tone + 0.05f * noise;
    s[2 * i + 1] = -tone + 0.01f * noise;
  }
  return s;
}

TEST(FlacStream, PartsCodedApartMakeOneStreamThatLibFlacChecksAndSeeks) {
  const std::string dir = (fs::temp_directory_path() / "kov-flac-XXXXXX").string();
  std::string folder = dir;
  ASSERT_TRUE(::mkdtemp(folder.data()));
  constexpr size_t kPart = size_t{FlacStream::kBlockSize} * FlacStream::kPartBlocks;
  // bits must be the depth that samples stands for: it is compared with the stream info and sets
  // the shift in wavSamples.
  struct Case {
    size_t frames;
    SampleFormat samples;
    int bits;
  };
  // Three parts and a short last frame; exactly one part; less than a frame;
  // no audio at all.
  const Case cases[] = {{2 * kPart + 5000 + 17, SampleFormat::kPcm16, 16},
                        {2 * kPart + 5000 + 17, SampleFormat::kPcm24, 24},
                        {kPart, SampleFormat::kPcm16, 16},
                        {1000, SampleFormat::kPcm16, 16},
                        {0, SampleFormat::kPcm16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.bits << " bits");
    const std::vector<float> s = noisyTone(c.frames);
    // Both files get the same samples in the same pieces, each from a new writer, so any
    // difference between them comes from the format. With no frames, open and finish alone must
    // still make a valid file.
    for (const char* name : {"x.flac", "x.wav"}) {
      AudioFileWriter w;
      ASSERT_EQ(w.open(folder + "/" + name, {audioFormatOf(name).value(), c.samples, 44100}),
                platform::kOk);
      // In pieces of an odd size, as a render does not.
      for (size_t at = 0; at < s.size(); at += 2 * 999) {
        w.write({s.data() + at, std::min<size_t>(2 * 999, s.size() - at)});
      }
      ASSERT_EQ(w.finish(), platform::kOk);
    }
    const std::string flac = folder + "/x.flac";
    const Decoded d = decodeFlac(flac);
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(d.errors, 0u) << "a frame's checksum or header is wrong";
    EXPECT_TRUE(d.md5Ok) << "the stream's MD5 signature is not that of its audio";
    EXPECT_EQ(d.info.total_samples, c.frames);
    EXPECT_EQ(d.info.bits_per_sample, static_cast<unsigned>(c.bits));
    EXPECT_EQ(d.info.channels, 2u);
    EXPECT_EQ(d.info.sample_rate, 44100u);
    // Zero in these fields means an unknown frame size, which is accepted only for a stream
    // without frames.
    if (c.frames > 0) {
      EXPECT_GT(d.info.min_framesize, 0u);
      EXPECT_GE(d.info.max_framesize, d.info.min_framesize);
    }
    // The same samples as the .wav of the same render, frame after frame.
    const std::vector<int32_t> wav = wavSamples(folder + "/x.wav", c.bits);
    EXPECT_EQ(d.samples, wav);
    // Frame f has to start at f * kBlockSize across the borders between parts. A part numbered
    // from its own beginning would start again at 0 here.
    for (size_t f = 0; f < d.frameStarts.size(); ++f) {
      ASSERT_EQ(d.frameStarts[f], f * FlacStream::kBlockSize) << "frame " << f;
    }
    // Seeking finds the frames by their numbers, in every part.
    for (const uint64_t at :
         {uint64_t{0}, uint64_t{kPart + 4096 * 3 + 100}, uint64_t{2 * kPart + 4100}}) {
      // Skips places without 50 frames left: the 1000-frame case tries only 0 and the empty one
      // none. In the longest cases the last place ends at 2 * kPart + 4150, within their 2 * kPart
      // + 5017 frames.
      if (at + 50 > c.frames) continue;
      SCOPED_TRACE(at);
      const std::vector<int32_t> got = seekAndRead(flac, at, 50);
      ASSERT_EQ(got.size(), 100u);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), wav.begin() + static_cast<ptrdiff_t>(2 * at)));
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kov::render
