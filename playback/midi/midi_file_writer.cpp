#include "playback/midi/midi_file_writer.h"

#include <algorithm>

#include "platform/text_file.h"
#include "playback/midi/short_message.h"

namespace kov::midi {
namespace {

void putBigEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Variable-length quantity: seven bits a byte, high bit set on all but the last.
void putVariable(std::string& out, uint32_t value) {
  char buf[5];
  int n = 0;
  buf[n++] = static_cast<char>(value & 0x7F);
  while ((value >>= 7) != 0) buf[n++] = static_cast<char>(0x80 | (value & 0x7F));
  while (n > 0) out.push_back(buf[--n]);
}

void putMeta(std::string& out, uint32_t delta, uint8_t type, const std::string& data) {
  putVariable(out, delta);
  out.push_back(static_cast<char>(0xFF));
  out.push_back(static_cast<char>(type));
  putVariable(out, static_cast<uint32_t>(data.size()));
  out += data;
}

std::string tempoData(uint32_t microsecondsPerQuarter) {
  std::string data;
  putBigEndian(data, std::min<uint32_t>(microsecondsPerQuarter, 0xFFFFFF), 3);
  return data;
}

}  // namespace

void MidiFileWriter::setTick(uint32_t tick) {
  if (tick <= tick_) return;
  releasePercussionUpTo(tick);
  tick_ = tick;
}

void MidiFileWriter::releasePercussionUpTo(uint32_t tick) {
  size_t n = 0;
  for (; n < percussionReleases_.size() && percussionReleases_[n].tick <= tick; ++n) {
    keep(percussionReleases_[n].tick, percussionReleases_[n].word);
  }
  percussionReleases_.erase(percussionReleases_.begin(),
                            percussionReleases_.begin() + static_cast<ptrdiff_t>(n));
}

void MidiFileWriter::keep(uint32_t tick, uint32_t word) {
  const auto status = static_cast<uint8_t>(word & 0xFF);
  const auto d1 = static_cast<uint8_t>((word >> 8) & 0xFF);
  const auto d2 = static_cast<uint8_t>((word >> 16) & 0xFF);
  const int kind = status & 0xF0;
  uint16_t& voices = sounding_[status & 0x0F][d1];
  /* a Note On with velocity zero is a Note Off */
  if (kind == 0x80 || (kind == 0x90 && d2 == 0)) {
    if (voices == 0) return;
    --voices;
  } else if (kind == 0x90 && voices < UINT16_MAX) {
    ++voices;
  }
  events_.push_back({tick, word});
}

void MidiFileWriter::setDivision(uint16_t ticksPerQuarter) {
  // The top bit would make it a frames-per-second division.
  division_ = std::clamp<uint16_t>(ticksPerQuarter, 1, 0x7FFF);
}

void MidiFileWriter::setTempo(uint32_t microsecondsPerQuarter) {
  if (tempos_.back().tick == tick_) {
    tempos_.back().microsecondsPerQuarter = microsecondsPerQuarter;
  } else {
    tempos_.push_back({tick_, microsecondsPerQuarter});
  }
}

void MidiFileWriter::send(uint32_t word) {
  sendAt(tick_, word);
}

void MidiFileWriter::sendDelayed(uint32_t word, uint32_t delayUs) {
  // The delay in the file's ticks at the tempo in force, to the nearest.
  const uint64_t quarter = tempos_.back().microsecondsPerQuarter;
  const uint64_t ticks =
      quarter == 0 ? 0 : (static_cast<uint64_t>(delayUs) * division_ + quarter / 2) / quarter;
  sendAt(tick_ + static_cast<uint32_t>(ticks), word);
}

void MidiFileWriter::sendAt(uint32_t stamp, uint32_t word) {
  const auto status = static_cast<uint8_t>(word & 0xFF);
  const auto d1 = static_cast<uint8_t>((word >> 8) & 0xFF);
  const auto d2 = static_cast<uint8_t>((word >> 16) & 0xFF);
  if (status < 0x80 || status >= 0xF0 || d1 >= 0x80) return;
  if (shortMessageLength(status) == 3 && d2 >= 0x80) return;

  const int kind = status & 0xF0;
  const int channel = status & 0x0F;
  stamp = static_cast<uint32_t>(order_.place(word, stamp));
  if (kind == 0xC0) {
    if (program_[static_cast<size_t>(channel)] == d1) return;
    program_[static_cast<size_t>(channel)] = d1;
  }
  if (channel == kPercussionChannel && (kind == 0x80 || kind == 0x90)) {
    // A key whose release is still to come is released now when it is
    // struck again, and by the sender's own Note Off when that comes first.
    const auto due = std::find_if(percussionReleases_.begin(), percussionReleases_.end(),
                                  [&](const Event& e) { return ((e.word >> 8) & 0x7F) == d1; });
    const bool strike = kind == 0x90 && d2 != 0;
    if (due != percussionReleases_.end()) {
      const uint32_t release = due->word;
      percussionReleases_.erase(due);
      if (strike) keep(stamp, release);
    }
    if (!strike) {
      keep(stamp, word);
      return;
    }
    const Event release{stamp + percussionLength_,
                        shortMessage(static_cast<uint8_t>(0x80 | channel), d1, 0)};
    percussionReleases_.insert(
        std::upper_bound(percussionReleases_.begin(), percussionReleases_.end(), release,
                         [](const Event& a, const Event& b) { return a.tick < b.tick; }),
        release);
  }
  keep(stamp, word);
}

std::string MidiFileWriter::bytes() const {
  std::string track;
  if (!name_.empty()) putMeta(track, 0, 0x03, name_);
  // Four data bytes; the last one is the number of 32nds in a quarter.
  putMeta(track, 0, 0x58,
          {static_cast<char>(meter_.numerator), static_cast<char>(meter_.denominatorPower),
           static_cast<char>(meter_.clocksPerClick), 8});
  putMeta(track, 0, 0x51, tempoData(tempos_.front().microsecondsPerQuarter));

  // The percussion releases still to come follow every message kept; a
  // delayed message goes among those of the ticks after its own, the
  // messages of one time in the order sent.
  std::vector<Event> all = events_;
  all.insert(all.end(), percussionReleases_.begin(), percussionReleases_.end());
  std::stable_sort(all.begin(), all.end(),
                   [](const Event& a, const Event& b) { return a.tick < b.tick; });
  uint32_t end = std::max(end_, tick_);
  if (!all.empty()) end = std::max(end, all.back().tick);

  // A tempo change goes before the messages of its tick, so they play at it.
  uint32_t last = 0;
  auto tempo = tempos_.begin() + 1;
  for (const Event& e : all) {
    for (; tempo != tempos_.end() && tempo->tick <= e.tick; ++tempo) {
      putMeta(track, tempo->tick - last, 0x51, tempoData(tempo->microsecondsPerQuarter));
      last = tempo->tick;
    }
    putVariable(track, e.tick - last);
    last = e.tick;
    const auto status = static_cast<uint8_t>(e.word & 0xFF);
    const int length = shortMessageLength(status);
    for (int i = 0; i < length; ++i) track.push_back(static_cast<char>((e.word >> (8 * i)) & 0xFF));
  }
  for (; tempo != tempos_.end(); ++tempo) {
    putMeta(track, tempo->tick - last, 0x51, tempoData(tempo->microsecondsPerQuarter));
    last = tempo->tick;
  }
  putMeta(track, end - last, 0x2F, {});

  std::string file = "MThd";
  putBigEndian(file, 6, 4);
  putBigEndian(file, 0, 2);  // format 0
  putBigEndian(file, 1, 2);  // one track
  putBigEndian(file, division_, 2);
  file += "MTrk";
  putBigEndian(file, static_cast<uint32_t>(track.size()), 4);
  file += track;
  return file;
}

platform::ErrorCode MidiFileWriter::save(const std::string& path) const {
  return platform::writeFileAtomic(path, bytes());
}

}  // namespace kov::midi
