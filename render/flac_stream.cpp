#include "render/flac_stream.h"

#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/chunk_worker.h"
#include "render/part_pool.h"

namespace kov::render {
namespace {

constexpr uint32_t kCompressionLevel = 5;  // libFLAC's and the flac program's default

// The MD5 message digest (RFC 1321), which a FLAC stream carries of its
// audio.
class Md5 {
 public:
  Md5() {
    for (size_t i = 0; i < 64; ++i) {
      k_[i] = static_cast<uint32_t>(
          std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
    }
  }
  void add(const uint8_t* data, size_t n) {
    length_ += n;
    if (filled_ > 0) {
      const size_t take = std::min(n, size_t{64} - filled_);
      std::memcpy(block_.data() + filled_, data, take);
      filled_ += take;
      data += take;
      n -= take;
      if (filled_ < 64) return;
      round(block_.data());
      filled_ = 0;
    }
    for (; n >= 64; data += 64, n -= 64) round(data);
    std::memcpy(block_.data(), data, n);
    filled_ = n;
  }
  std::array<uint8_t, 16> digest() {
    const uint64_t bits = length_ * 8;
    const uint8_t one = 0x80, zero = 0;
    add(&one, 1);
    while (filled_ != 56) add(&zero, 1);
    std::array<uint8_t, 8> tail{};
    for (size_t i = 0; i < 8; ++i) tail[i] = static_cast<uint8_t>(bits >> (8 * i));
    add(tail.data(), tail.size());
    std::array<uint8_t, 16> out{};
    for (size_t i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(h_[i / 4] >> (8 * (i % 4)));
    return out;
  }

 private:
  static uint32_t rotate(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }
  void round(const uint8_t* p) {
    static constexpr std::array<int, 16> kShift = {7, 12, 17, 22, 5, 9,  14, 20,
                                                   4, 11, 16, 23, 6, 10, 15, 21};
    std::array<uint32_t, 16> m{};
    for (size_t i = 0; i < 16; ++i) {
      m[i] = uint32_t{p[4 * i]} | uint32_t{p[4 * i + 1]} << 8 | uint32_t{p[4 * i + 2]} << 16 |
             uint32_t{p[4 * i + 3]} << 24;
    }
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3];
    // The four rounds, each with its own function and order of the words.
    const auto step = [&](size_t i, uint32_t f, size_t g) {
      const uint32_t next = b + rotate(a + f + k_[i] + m[g], kShift[(i / 16) * 4 + i % 4]);
      a = d;
      d = c;
      c = b;
      b = next;
    };
    for (size_t i = 0; i < 16; ++i) step(i, (b & c) | (~b & d), i);
    for (size_t i = 16; i < 32; ++i) step(i, (d & b) | (~d & c), (5 * i + 1) % 16);
    for (size_t i = 32; i < 48; ++i) step(i, b ^ c ^ d, (3 * i + 5) % 16);
    for (size_t i = 48; i < 64; ++i) step(i, c ^ (b | ~d), (7 * i) % 16);
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
  }

  std::array<uint32_t, 64> k_{};
  std::array<uint32_t, 4> h_ = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  std::array<uint8_t, 64> block_{};
  size_t filled_ = 0;
  uint64_t length_ = 0;
};

// The frame checksums of FLAC: CRC-8 (x^8 + x^2 + x + 1) of a frame's
// header, CRC-16 (x^16 + x^15 + x^2 + 1) of the whole frame, both from 0,
// most significant bit first.
struct CrcTables {
  std::array<uint8_t, 256> crc8{};
  std::array<uint16_t, 256> crc16{};
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c8 = i, c16 = i << 8;
      for (int bit = 0; bit < 8; ++bit) {
        c8 = (c8 & 0x80) ? ((c8 << 1) ^ 0x07) : (c8 << 1);
        c16 = (c16 & 0x8000) ? ((c16 << 1) ^ 0x8005) : (c16 << 1);
      }
      crc8[i] = static_cast<uint8_t>(c8);
      crc16[i] = static_cast<uint16_t>(c16);
    }
  }
};
const CrcTables& crcTables() {
  static const CrcTables tables;
  return tables;
}
uint8_t crc8(const uint8_t* p, size_t n) {
  const auto& t = crcTables().crc8;
  uint8_t c = 0;
  for (size_t i = 0; i < n; ++i) c = t[c ^ p[i]];
  return c;
}
uint16_t crc16Step(uint16_t c, uint8_t byte) {
  return static_cast<uint16_t>((c << 8) ^ crcTables().crc16[((c >> 8) ^ byte) & 0xFF]);
}

// A frame number as FLAC codes it: UTF-8's scheme stretched to 31 bits.
void putFrameNumber(uint32_t n, std::string& out) {
  if (n < 0x80) {
    out.push_back(static_cast<char>(n));
    return;
  }
  int extra = n < 0x800 ? 1 : n < 0x10000 ? 2 : n < 0x200000 ? 3 : n < 0x4000000 ? 4 : 5;
  const auto lead = static_cast<uint8_t>((0xFF00u >> (extra + 1)) & 0xFF);
  out.push_back(static_cast<char>(lead | (n >> (6 * extra))));
  for (int i = extra - 1; i >= 0; --i)
    out.push_back(static_cast<char>(0x80 | ((n >> (6 * i)) & 0x3F)));
}

// Where a frame's number starts in its header.
constexpr size_t kNumberAt = 4;

// The length of the header of the frame at `p` up to its CRC-8, and of the
// frame number in it; 0 when it is not a header this stream's frames have
// (a fixed block size).
size_t headerLength(const uint8_t* p, size_t n, size_t* numberBytes = nullptr) {
  if (n < 6 || p[0] != 0xFF || p[1] != 0xF8) return 0;
  size_t at = kNumberAt;
  const uint8_t first = p[at];
  int extra = 0;
  if (first >= 0x80) {
    while (extra < 6 && (first & (0x40 >> extra))) ++extra;
    if (extra == 0 || extra > 5) return 0;
  }
  if (numberBytes) *numberBytes = 1 + static_cast<size_t>(extra);
  at += 1 + static_cast<size_t>(extra);
  const int sizeCode = p[2] >> 4, rateCode = p[2] & 0x0F;
  if (sizeCode == 6) at += 1;
  if (sizeCode == 7) at += 2;
  if (rateCode == 12) at += 1;
  if (rateCode == 13 || rateCode == 14) at += 2;
  return at < n ? at : 0;
}

struct Part {
  uint64_t index = 0;
  std::vector<int32_t> samples;
  size_t frames = 0;
  std::string head;   // the stream's start before its frames, of the first part
  std::string coded;  // its frames as its encoder numbered them
  std::string out;    // renumbered
  uint32_t smallest = UINT32_MAX, largest = 0;
  std::string failure;
};

FLAC__StreamEncoderWriteStatus collect(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                       size_t bytes, uint32_t samples, uint32_t, void* data) {
  Part& part = *static_cast<Part*>(data);
  (samples == 0 && part.coded.empty() ? part.head : part.coded)
      .append(reinterpret_cast<const char*>(buffer), bytes);
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// Codes the part with an encoder of its own, then numbers its frames from
// the part's first block on. The frames are found by their sync codes and
// checksums, as the encoder hands out its bytes in no promised pieces.
void code(Part& part, int rate, int bits) {
  FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
  if (!e) {
    part.failure = "out of memory";
    return;
  }
  FLAC__stream_encoder_set_channels(e, 2);
  FLAC__stream_encoder_set_bits_per_sample(e, static_cast<uint32_t>(bits));
  FLAC__stream_encoder_set_sample_rate(e, static_cast<uint32_t>(rate));
  FLAC__stream_encoder_set_compression_level(e, kCompressionLevel);
  FLAC__stream_encoder_set_blocksize(e, FlacStream::kBlockSize);
  const bool ok =
      FLAC__stream_encoder_init_stream(e, collect, nullptr, nullptr, nullptr, &part) ==
          FLAC__STREAM_ENCODER_INIT_STATUS_OK &&
      (part.frames == 0 || FLAC__stream_encoder_process_interleaved(
                               e, part.samples.data(), static_cast<uint32_t>(part.frames))) &&
      FLAC__stream_encoder_finish(e);
  if (!ok) part.failure = FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(e)];
  FLAC__stream_encoder_delete(e);
  std::vector<int32_t>().swap(part.samples);  // its room goes back
  if (!ok) return;

  const auto* p = reinterpret_cast<const uint8_t*>(part.coded.data());
  const size_t n = part.coded.size();
  const size_t expected = (part.frames + FlacStream::kBlockSize - 1) / FlacStream::kBlockSize;
  auto number = static_cast<uint32_t>(part.index * FlacStream::kPartBlocks);
  size_t start = 0, found = 0;
  part.out.reserve(n + expected * 4);
  while (start < n) {
    size_t numberBytes = 0;
    const size_t header = headerLength(p + start, n - start, &numberBytes);
    if (header == 0 || crc8(p + start, header) != p[start + header]) break;
    // The frame ends where the checksum of everything before is 0 (it holds
    // its own CRC-16 at its end) and the next frame's header starts.
    uint16_t crc = 0;
    size_t end = 0;
    for (size_t i = start; i < n; ++i) {
      crc = crc16Step(crc, p[i]);
      if (crc != 0 || i + 1 < start + header + 3) continue;
      const size_t next = i + 1;
      if (next == n) {
        end = n;
        break;
      }
      const size_t h = headerLength(p + next, n - next);
      if (h != 0 && crc8(p + next, h) == p[next + h]) {
        end = next;
        break;
      }
    }
    if (end == 0) break;
    const size_t frameStart = part.out.size();
    part.out.append(part.coded, start, kNumberAt);
    putFrameNumber(number++, part.out);
    part.out.append(part.coded, start + kNumberAt + numberBytes, header - kNumberAt - numberBytes);
    const auto* q = reinterpret_cast<const uint8_t*>(part.out.data());
    part.out.push_back(static_cast<char>(crc8(q + frameStart, part.out.size() - frameStart)));
    part.out.append(part.coded, start + header + 1, end - 2 - (start + header + 1));
    uint16_t c = 0;
    for (size_t i = frameStart; i < part.out.size(); ++i) {
      c = crc16Step(c, static_cast<uint8_t>(part.out[i]));
    }
    part.out.push_back(static_cast<char>(c >> 8));
    part.out.push_back(static_cast<char>(c & 0xFF));
    const auto size = static_cast<uint32_t>(part.out.size() - frameStart);
    part.smallest = std::min(part.smallest, size);
    part.largest = std::max(part.largest, size);
    ++found;
    start = end;
  }
  if (start != n || found != expected) part.failure = "frames not found in the coded stream";
  std::string().swap(part.coded);
}

}  // namespace

struct FlacStream::Impl : StreamOutput {
  int rate = 0, bits = 0;
  Md5 md5;
  std::shared_ptr<Part> filling;
  uint64_t submitted = 0;
  uint64_t frames = 0;
  uint32_t smallest = UINT32_MAX, largest = 0;
  // The signature is made on a thread of its own, of the samples' bytes.
  std::unique_ptr<ChunkWorker<uint8_t>> signer;
  std::unique_ptr<PartPool<Part>> pool;

  // In the pool's lock: writes the part that is next in order.
  void deliver(Part& part) {
    if (failed) return;
    if (!part.failure.empty()) {
      fail(platform::kDeviceIo, part.failure);
      return;
    }
    if (part.index == 0) {
      // "fLaC", then the stream information block: not the last, 34 bytes.
      const std::string& h = part.head;
      if (h.size() < 42 || h.compare(0, 4, "fLaC") != 0 || (h[4] & 0x7F) != 0 || h[5] != 0 ||
          h[6] != 0 || h[7] != 34) {
        fail(platform::kDeviceIo, "no stream information from the encoder");
        return;
      }
      if (!put(h)) return;
    }
    if (!put(part.out)) return;
    smallest = std::min(smallest, part.smallest);
    largest = std::max(largest, part.largest);
  }

  void submit() {
    std::shared_ptr<Part> part = std::move(filling);
    filling = nullptr;
    part->index = submitted++;
    pool->submit(std::move(part));
  }
};

FlacStream::FlacStream(int sampleRate, int bits, Sink sink) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.rate = sampleRate;
  m.bits = bits;
  m.sink = std::move(sink);
  m.signer = std::make_unique<ChunkWorker<uint8_t>>(
      8, [&m](const std::vector<uint8_t>& bytes) { m.md5.add(bytes.data(), bytes.size()); });
  m.pool = std::make_unique<PartPool<Part>>(
      8, [&m](Part& part) { code(part, m.rate, m.bits); }, [&m](Part& part) { m.deliver(part); });
}

FlacStream::~FlacStream() = default;

bool FlacStream::add(const int32_t* interleaved, size_t frames) {
  Impl& m = *impl_;
  if (m.failed) return false;
  const size_t width = static_cast<size_t>(m.bits) / 8;
  auto bytes = std::make_shared<std::vector<uint8_t>>(2 * frames * width);
  for (size_t i = 0; i < 2 * frames; ++i) {
    for (size_t b = 0; b < width; ++b) {
      (*bytes)[i * width + b] =
          static_cast<uint8_t>(static_cast<uint32_t>(interleaved[i]) >> (8 * b));
    }
  }
  m.signer->add(std::move(bytes));
  m.frames += frames;
  constexpr size_t kPartFrames = size_t{kBlockSize} * kPartBlocks;
  while (frames > 0) {
    if (!m.filling) {
      m.filling = std::make_shared<Part>();
      m.filling->samples.reserve(2 * kPartFrames);
    }
    Part& part = *m.filling;
    const size_t take = std::min(frames, kPartFrames - part.frames);
    part.samples.insert(part.samples.end(), interleaved, interleaved + 2 * take);
    part.frames += take;
    interleaved += 2 * take;
    frames -= take;
    if (part.frames == kPartFrames) m.submit();
  }
  return true;
}

platform::ErrorCode FlacStream::finish() {
  Impl& m = *impl_;
  // A stream with no audio is a stream information and no frame.
  if (m.filling || m.submitted == 0) {
    if (!m.filling) m.filling = std::make_shared<Part>();
    m.submit();
  }
  m.pool->wait();
  if (m.failed) return m.error;
  // The stream information follows "fLaC" and its block's header.
  constexpr uint64_t kInfoAt = 8;
  std::array<uint8_t, 34> info{};
  const auto put = [&info](size_t at, uint64_t value, size_t n) {
    for (size_t i = 0; i < n; ++i) info[at + i] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
  };
  put(0, kBlockSize, 2);
  put(2, kBlockSize, 2);
  put(4, m.smallest == UINT32_MAX ? 0 : m.smallest, 3);
  put(7, m.largest, 3);
  const uint64_t packed = (uint64_t{static_cast<uint32_t>(m.rate)} << 44) | (uint64_t{1} << 41) |
                          (uint64_t{static_cast<uint32_t>(m.bits - 1)} << 36) |
                          (m.frames & 0xFFFFFFFFFull);
  put(10, packed, 8);
  m.signer->finish();
  const std::array<uint8_t, 16> digest = m.md5.digest();
  std::copy(digest.begin(), digest.end(), info.begin() + 18);
  if (!m.sink(kInfoAt, std::string_view(reinterpret_cast<const char*>(info.data()), info.size()))) {
    m.fail(platform::kDiskFull, "");
    return m.error;
  }
  return platform::kOk;
}

const std::string& FlacStream::encoderMessage() const {
  return impl_->message;
}

}  // namespace kov::render
