#include "cli/wav_file.h"

#include <bit>

#include "platform/error_codes.h"

namespace kov::cli {
namespace {

constexpr size_t kFlushBytes = 1 << 18;

void putLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string WavFile::header(int sampleRate, uint64_t frames) {
  const uint32_t blockAlign = kChannels * kBitsPerSample / 8;
  // Past 4 GB the sizes cannot be told; they are capped, as players expect.
  const uint64_t data = frames * blockAlign;
  const auto dataBytes =
      static_cast<uint32_t>(data > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFull - 36 : data);
  std::string h = "RIFF";
  putLittleEndian(h, 36 + dataBytes, 4);
  h += "WAVEfmt ";
  putLittleEndian(h, 16, 4);  // size of the format chunk
  putLittleEndian(h, 1, 2);   // PCM
  putLittleEndian(h, kChannels, 2);
  putLittleEndian(h, static_cast<uint32_t>(sampleRate), 4);
  putLittleEndian(h, static_cast<uint32_t>(sampleRate) * blockAlign, 4);
  putLittleEndian(h, blockAlign, 2);
  putLittleEndian(h, kBitsPerSample, 2);
  h += "data";
  putLittleEndian(h, dataBytes, 4);
  return h;
}

int WavFile::open(const std::string& path) {
  if (const int rc = file_.open(path); rc != platform::kOk) return rc;
  return file_.write(header(sampleRate_, 0));
}

void WavFile::writeFrames(std::span<const int16_t> interleaved) {
  if constexpr (std::endian::native == std::endian::little) {
    pending_.append(reinterpret_cast<const char*>(interleaved.data()), interleaved.size_bytes());
  } else {
    for (const int16_t sample : interleaved)
      putLittleEndian(pending_, static_cast<uint16_t>(sample), 2);
  }
  frames_ += interleaved.size() / kChannels;
  if (pending_.size() >= kFlushBytes) flush();
}

void WavFile::flush() {
  file_.write(pending_);
  pending_.clear();
}

int WavFile::finish() {
  flush();
  file_.writeAt(0, header(sampleRate_, frames_));
  return file_.commit();
}

}  // namespace kov::cli
