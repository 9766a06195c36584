#include "render/mp3_stream.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <vector>

#include "render/part_pool.h"

namespace kov::render {
namespace {

// The checksum of the information frame: CRC-16 with the polynomial
// x^16 + x^15 + x^2 + 1, least significant bit first, from 0.
uint16_t crc16(uint16_t crc, const uint8_t* p, size_t n) {
  static const std::array<uint16_t, 256> kTable = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? ((c >> 1) ^ 0xA001) : (c >> 1);
      t[i] = static_cast<uint16_t>(c);
    }
    return t;
  }();
  for (size_t i = 0; i < n; ++i)
    crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ p[i]) & 0xFF]);
  return crc;
}

// What a Layer III frame header tells of its frame.
struct FrameHeader {
  size_t length = 0;      // of the whole frame, in bytes; 0 when not a header
  size_t sideInfoAt = 4;  // after the header and its CRC, if it has one
  size_t sideInfo = 0;    // bytes
  bool mpeg1 = true;
};

FrameHeader frameHeader(const uint8_t* p, size_t n) {
  FrameHeader h;
  if (n < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return h;
  const int version = (p[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  const int layer = (p[1] >> 1) & 3;    // 1 Layer III
  const int bitrateCode = p[2] >> 4, rateCode = (p[2] >> 2) & 3;
  if (version == 1 || layer != 1 || bitrateCode == 0 || bitrateCode == 15 || rateCode == 3)
    return h;
  static constexpr std::array<int, 15> kMpeg1Kbps = {0,   32,  40,  48,  56,  64,  80, 96,
                                                     112, 128, 160, 192, 224, 256, 320};
  static constexpr std::array<int, 15> kMpeg2Kbps = {0,  8,  16, 24,  32,  40,  48, 56,
                                                     64, 80, 96, 112, 128, 144, 160};
  static constexpr std::array<int, 3> kRates = {44100, 48000, 32000};
  h.mpeg1 = version == 3;
  const int rate = kRates[static_cast<size_t>(rateCode)] >> (version == 3   ? 0
                                                             : version == 2 ? 1
                                                                            : 2);
  const int kbps = (h.mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[static_cast<size_t>(bitrateCode)];
  const bool mono = (p[3] >> 6) == 3;
  h.sideInfoAt = (p[1] & 1) ? 4 : 6;
  h.sideInfo = h.mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  h.length = static_cast<size_t>((h.mpeg1 ? 144000 : 72000) * kbps / rate + ((p[2] >> 1) & 1));
  return h;
}

// Where the frame's audio starts, counted back from its own side
// information: 0 when the frame holds all of its audio itself.
int mainDataBegin(const uint8_t* p, const FrameHeader& h) {
  const uint8_t* s = p + h.sideInfoAt;
  return h.mpeg1 ? (s[0] << 1) | (s[1] >> 7) : s[0];
}

struct Part {
  uint64_t index = 0;
  bool last = false;
  std::vector<float> samples;  // interleaved, from `lead` frames before the part
  size_t lead = 0;             // MP3 frames coded only to run the encoder in
  std::string out;             // the part's own frames
  std::vector<uint32_t> sizes;
  std::string tag;  // of the first part: LAME's information frame for it
  int padding = 0;  // of the last part: what the encoder added at the end
  std::string failure;
};

// The settings every part is coded with.
struct Settings {
  int rate = 44100;
  float vbrQuality = 4;
};

void code(Part& part, const Settings& settings) {
  lame_global_flags* lame = lame_init();
  if (!lame) {
    part.failure = "out of memory";
    return;
  }
  lame_set_in_samplerate(lame, settings.rate);
  lame_set_out_samplerate(lame, settings.rate);
  lame_set_num_channels(lame, 2);
  lame_set_VBR(lame, vbr_default);
  lame_set_VBR_quality(lame, settings.vbrQuality);
  lame_set_disable_reservoir(lame, 1);
  lame_set_bWriteVbrTag(lame, part.index == 0 ? 1 : 0);
  lame_set_write_id3tag_automatic(lame, 0);
  std::string coded;
  bool ok = lame_init_params(lame) >= 0;
  constexpr size_t kChunk = 8192;
  std::vector<unsigned char> buffer(kChunk * 5 / 4 + 7200);
  const auto size = static_cast<int>(buffer.size());
  const size_t frames = part.samples.size() / 2;
  for (size_t at = 0; ok && at < frames; at += kChunk) {
    const auto count = static_cast<int>(std::min(kChunk, frames - at));
    const int n = lame_encode_buffer_interleaved_ieee_float(lame, part.samples.data() + 2 * at,
                                                            count, buffer.data(), size);
    ok = n >= 0;
    if (ok) coded.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
  }
  if (ok) {
    const int n = lame_encode_flush(lame, buffer.data(), size);
    ok = n >= 0;
    if (ok) coded.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
  }
  if (ok && part.index == 0) {
    const size_t n = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
    ok = n > 0 && n <= buffer.size();
    if (ok) part.tag.assign(reinterpret_cast<const char*>(buffer.data()), n);
  }
  part.padding = lame_get_encoder_padding(lame);
  lame_close(lame);
  std::vector<float>().swap(part.samples);  // its room goes back
  if (!ok) {
    part.failure = "the MP3 encoder refused the audio";
    return;
  }

  // The frames are found by their headers; the first part's first frame is
  // where the information frame goes.
  const auto* p = reinterpret_cast<const uint8_t*>(coded.data());
  const size_t n = coded.size();
  size_t at = 0, frame = 0;
  const size_t first = part.lead + (part.index == 0 ? 1 : 0);
  const size_t end = part.last ? SIZE_MAX : first + Mp3Stream::kPartFrames;
  while (at < n && frame < end) {
    const FrameHeader h = frameHeader(p + at, n - at);
    if (h.length == 0 || at + h.length > n || h.sideInfoAt + h.sideInfo > h.length) break;
    if (frame >= first) {
      if (mainDataBegin(p + at, h) != 0) break;  // it would need the frames before it
      part.out.append(coded, at, h.length);
      part.sizes.push_back(static_cast<uint32_t>(h.length));
    }
    at += h.length;
    ++frame;
  }
  if (part.last ? at != n : frame != end) part.failure = "frames not found in the coded stream";
}

void putBigEndian(std::string& s, size_t at, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i)
    s[at + i] = static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xFF);
}

}  // namespace

struct Mp3Stream::Impl : StreamOutput {
  Settings settings;
  size_t frameSamples = 1152;  // audio frames in an MP3 frame

  // The audio not yet handed to a part, which starts at `pendingAt` of the
  // stream, and the part to be cut next, which starts at `partAt`.
  std::vector<float> pending;
  uint64_t pendingAt = 0, partAt = 0;
  uint64_t submitted = 0;

  // What has been written, in order.
  std::string tag;
  std::vector<uint32_t> sizes;
  uint16_t musicCrc = 0;
  int padding = 0;
  std::unique_ptr<PartPool<Part>> pool;

  size_t partSamples() const { return kPartFrames * frameSamples; }

  // Hands the part that starts at `partAt` to the pool: the audio from its
  // lead on, to its tail or, for the last, to the end.
  void submit(bool last) {
    auto part = std::make_shared<Part>();
    part->index = submitted++;
    part->last = last;
    part->lead = static_cast<size_t>(std::min<uint64_t>(partAt / frameSamples, kLeadFrames));
    const uint64_t from = partAt - part->lead * frameSamples;
    const size_t skip = static_cast<size_t>(from - pendingAt);
    const size_t to =
        last ? pending.size() / 2
             : std::min(pending.size() / 2,
                        skip + (part->lead + kPartFrames + kTailFrames) * frameSamples);
    part->samples.assign(pending.begin() + static_cast<ptrdiff_t>(2 * skip),
                         pending.begin() + static_cast<ptrdiff_t>(2 * to));
    partAt += partSamples();
    // What the next part needs from before its start stays.
    const uint64_t keepFrom = partAt - std::min<uint64_t>(partAt, kLeadFrames * frameSamples);
    const size_t drop =
        static_cast<size_t>(std::min<uint64_t>(keepFrom - pendingAt, pending.size() / 2));
    pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(2 * drop));
    pendingAt += drop;
    pool->submit(std::move(part));
  }

  // In the pool's lock: writes the part that is next in order.
  void deliver(Part& part) {
    if (failed) return;
    if (!part.failure.empty()) return fail(platform::kDeviceIo, part.failure);
    if (part.index == 0) {
      tag = part.tag;
      if (!put(tag)) return;
    }
    if (!put(part.out)) return;
    musicCrc = crc16(musicCrc, reinterpret_cast<const uint8_t*>(part.out.data()), part.out.size());
    sizes.insert(sizes.end(), part.sizes.begin(), part.sizes.end());
    if (part.last) padding = part.padding;
  }

  // The information frame for the whole stream: LAME's for the first part,
  // its counts, seek table, padding and checksums made anew.
  bool completeTag() {
    const auto* p = reinterpret_cast<const uint8_t*>(tag.data());
    const FrameHeader h = frameHeader(p, tag.size());
    const size_t x = h.sideInfoAt + h.sideInfo;  // where "Xing" or "Info" starts
    constexpr size_t kTagLength = 156;           // with the LAME extension
    if (h.length != tag.size() || x + kTagLength > tag.size() ||
        (tag.compare(x, 4, "Xing") != 0 && tag.compare(x, 4, "Info") != 0) ||
        tag.compare(x + 4, 4, std::string("\0\0\0\x0F", 4)) != 0 ||
        tag.compare(x + 120, 4, "LAME") != 0) {
      return false;
    }
    const uint64_t total = position;
    putBigEndian(tag, x + 8, sizes.size(), 4);
    putBigEndian(tag, x + 12, total, 4);
    // The seek table: for each percent of the duration, where its frame
    // starts, in 256ths of the stream.
    uint64_t offset = tag.size();
    size_t frame = 0;
    for (size_t i = 0; i < 100; ++i) {
      const size_t target = i * sizes.size() / 100;
      for (; frame < target; ++frame) offset += sizes[frame];
      putBigEndian(tag, x + 16 + i,
                   std::min<uint64_t>(255, offset * 256 / std::max<uint64_t>(1, total)), 1);
    }
    // The encoder's delay at the start is LAME's own; the padding, the
    // low 12 bits after it, is the last part's.
    const auto pad = static_cast<uint64_t>(std::clamp(padding, 0, 4095));
    putBigEndian(tag, x + 142, (static_cast<uint8_t>(tag[x + 142]) & 0xF0u) << 8 | pad, 2);
    putBigEndian(tag, x + 148, total, 4);
    putBigEndian(tag, x + 152, musicCrc, 2);
    putBigEndian(tag, x + 154, crc16(0, p, x + 154), 2);
    return true;
  }
};

Mp3Stream::Mp3Stream(int sampleRate, double vbrQuality, Sink sink)
    : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.settings.rate = sampleRate;
  m.settings.vbrQuality = static_cast<float>(std::clamp(vbrQuality, 0.0, 9.999));
  m.frameSamples = sampleRate >= 32000 ? 1152 : 576;
  m.sink = std::move(sink);
  m.pool = std::make_unique<PartPool<Part>>(
      16, [&m](Part& part) { code(part, m.settings); }, [&m](Part& part) { m.deliver(part); });
}

Mp3Stream::~Mp3Stream() = default;

bool Mp3Stream::add(const float* interleaved, size_t frames) {
  Impl& m = *impl_;
  if (m.failed) return false;
  while (frames > 0) {
    // A part is cut once its tail is in.
    const uint64_t needed = m.partAt + m.partSamples() + kTailFrames * m.frameSamples;
    const uint64_t have = m.pendingAt + m.pending.size() / 2;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(frames, needed - have));
    m.pending.insert(m.pending.end(), interleaved, interleaved + 2 * take);
    interleaved += 2 * take;
    frames -= take;
    if (have + take == needed) m.submit(false);
  }
  return !m.failed;
}

platform::ErrorCode Mp3Stream::finish() {
  Impl& m = *impl_;
  m.submit(true);
  m.pool->wait();
  if (m.failed) return m.error;
  if (!m.completeTag()) {
    m.fail(platform::kDeviceIo, "no LAME information frame from the encoder");
    return m.error;
  }
  if (!m.sink(0, m.tag)) m.fail(platform::kDiskFull, "");
  return m.error;
}

const std::string& Mp3Stream::encoderMessage() const {
  return impl_->message;
}

}  // namespace kov::render
