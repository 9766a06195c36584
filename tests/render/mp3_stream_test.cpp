#include "render/mp3_stream.h"

#include <lame/lame.h>
#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kov::render {
namespace {

constexpr int kRate = 44100;
constexpr size_t kFrame = 1152;  // audio frames in an MP3 frame at 44.1 kHz
constexpr size_t kPart = Mp3Stream::kPartFrames * kFrame;

// Chords struck every 0.3 s, a different one on each side, with sharp
// attacks so that the encoder switches to short blocks now and then.
std::vector<float> struckChords(size_t frames) {
  std::vector<float> s(2 * frames);
  const double pi = std::acos(-1.0);
  for (size_t i = 0; i < frames; ++i) {
    const size_t strike = i / 13230;
    const double t = static_cast<double>(i % 13230) / kRate;
    const double env = 0.25 * std::exp(-6.0 * t);
    for (int ch = 0; ch < 2; ++ch) {
      double v = 0;
      for (int k = 0; k < 3; ++k) {
        const double f =
            110.0 * std::pow(2.0, (static_cast<double>((strike * 5 + 4 * k + 7 * ch) % 24)) / 12.0);
        v += std::sin(2 * pi * f * static_cast<double>(i) / kRate);
      }
      s[2 * i + static_cast<size_t>(ch)] = static_cast<float>(env * v);
    }
  }
  return s;
}

std::string encode(const std::vector<float>& s, double quality = 4) {
  std::string out;
  Mp3Stream stream(kRate, quality, [&out](uint64_t offset, std::string_view bytes) {
    if (out.size() < offset + bytes.size()) out.resize(offset + bytes.size());
    out.replace(offset, bytes.size(), bytes);
    return true;
  });
  // In pieces of an odd size, as a render does not.
  for (size_t at = 0; at < s.size(); at += 2 * 999) {
    EXPECT_TRUE(stream.add(s.data() + at, std::min<size_t>(999, (s.size() - at) / 2)));
  }
  EXPECT_EQ(stream.finish(), platform::kOk) << stream.encoderMessage();
  return out;
}

// What libsndfile decodes of an MP3 held in memory.
struct Memory {
  const std::string* data;
  sf_count_t at = 0;
};
std::vector<float> decode(const std::string& mp3) {
  static SF_VIRTUAL_IO io = {
      [](void* m) { return static_cast<sf_count_t>(static_cast<Memory*>(m)->data->size()); },
      [](sf_count_t offset, int whence, void* p) {
        auto& m = *static_cast<Memory*>(p);
        const sf_count_t size = static_cast<sf_count_t>(m.data->size());
        m.at = std::clamp<sf_count_t>((whence == SEEK_CUR   ? m.at
                                       : whence == SEEK_END ? size
                                                            : 0) +
                                          offset,
                                      0, size);
        return m.at;
      },
      [](void* out, sf_count_t n, void* p) {
        auto& m = *static_cast<Memory*>(p);
        n = std::min<sf_count_t>(n, static_cast<sf_count_t>(m.data->size()) - m.at);
        std::copy_n(m.data->data() + m.at, n, static_cast<char*>(out));
        m.at += n;
        return n;
      },
      [](const void*, sf_count_t, void*) { return sf_count_t{0}; },
      [](void* m) { return static_cast<Memory*>(m)->at; }};
  Memory memory{&mp3};
  SF_INFO info{};
  SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &memory);
  EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
  if (!f) return {};
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, kRate);
  std::vector<float> out(2 * 4096);
  std::vector<float> all;
  for (sf_count_t n; (n = sf_readf_float(f, out.data(), 4096)) > 0;) {
    all.insert(all.end(), out.begin(), out.begin() + 2 * n);
  }
  sf_close(f);
  return all;
}

TEST(Mp3Stream, PartsCodedApartDecodeToTheirLengthWithNoFaultAtAnyCut) {
  // Several parts and a short last one; a part and its tail exactly; a
  // part less a frame; less than a frame; nothing.
  for (const size_t frames : {3 * kPart + 1000, kPart + Mp3Stream::kTailFrames * kFrame,
                              kPart - kFrame, size_t{700}, size_t{0}}) {
    SCOPED_TRACE(frames);
    const std::vector<float> s = struckChords(frames);
    const std::vector<float> d = decode(encode(s));
    // The information frame's delay and padding give back the length to
    // the frame (a player drops what the encoder added).
    ASSERT_EQ(d.size(), s.size());
    // Every MP3 frame's span sounds as the input does, the spans around
    // the cuts between parts too: a frame out of place or a part's encoder
    // not run in would leave an error as loud as the signal there.
    double worst = 1e9;
    size_t worstAt = 0;
    for (size_t at = 0; at < frames; at += kFrame) {
      double signal = 0, error = 0;
      for (size_t i = 2 * at; i < std::min(s.size(), 2 * (at + kFrame)); ++i) {
        signal += double{s[i]} * s[i];
        error += (double{d[i]} - s[i]) * (double{d[i]} - s[i]);
      }
      const double snr = 10 * std::log10((signal + 1e-12) / (error + 1e-12));
      if (snr < worst) worst = snr, worstAt = at;
    }
    EXPECT_GT(worst, 20.0) << "at frame " << worstAt << " (cuts every " << kPart << ")";
  }
}

TEST(Mp3Stream, AStreamOfOnePartIsWhatOneLameEncoderWritesByteForByte) {
  // One encoder codes the whole input then, so the stream is LAME's own,
  // with its own information frame: the counts, the delay and padding and
  // both checksums that the stream fills in for every length are LAME's
  // here. The seek table is ours: for each percent of the duration the
  // offset of its frame in the stream.
  const std::vector<float> s = struckChords(kPart - kFrame);
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, kRate);
  lame_set_out_samplerate(lame, kRate);
  lame_set_num_channels(lame, 2);
  lame_set_VBR(lame, vbr_default);
  lame_set_VBR_quality(lame, 2);
  lame_set_disable_reservoir(lame, 1);
  lame_set_bWriteVbrTag(lame, 1);
  lame_set_write_id3tag_automatic(lame, 0);
  ASSERT_GE(lame_init_params(lame), 0);
  std::vector<unsigned char> buffer(s.size() + 8 * 7200);
  const int size = static_cast<int>(buffer.size());
  int n = lame_encode_buffer_interleaved_ieee_float(lame, s.data(), static_cast<int>(s.size() / 2),
                                                    buffer.data(), size);
  ASSERT_GE(n, 0);
  const int flushed = lame_encode_flush(lame, buffer.data() + n, size - n);
  ASSERT_GE(flushed, 0);
  std::string lames(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n + flushed));
  const size_t tag = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
  lame_close(lame);
  ASSERT_GT(tag, 0u);
  lames.replace(0, tag, reinterpret_cast<const char*>(buffer.data()), tag);

  std::string ours = encode(s, 2);
  ASSERT_EQ(ours.size(), lames.size());
  constexpr size_t kSeekTable = 4 + 32 + 16;  // after the header, side information and counts
  // Ours rises through the stream (LAME's, of bitrates summed over fewer
  // frames, only comes near it).
  for (size_t i = 1; i < 100; ++i) {
    EXPECT_GE(static_cast<unsigned char>(ours[kSeekTable + i]),
              static_cast<unsigned char>(ours[kSeekTable + i - 1]))
        << i;
  }
  // With the seek table goes the checksum of the frame's first 190 bytes,
  // made by the same code as that of the music, which is LAME's.
  constexpr size_t kFrameChecksum = 190;
  ours.replace(kSeekTable, 100, lames, kSeekTable, 100);
  ours.replace(kFrameChecksum, 2, lames, kFrameChecksum, 2);
  EXPECT_TRUE(ours == lames) << "the first byte that differs: "
                             << std::mismatch(ours.begin(), ours.end(), lames.begin()).first -
                                    ours.begin();
}

}  // namespace
}  // namespace kov::render
