#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kov::playback {

inline constexpr int kPageCells = 96;
inline constexpr int kStripRows = 5;
inline constexpr uint32_t kLitCellColour = 0xFFFF77;    // pale yellow, 0xRRGGBB
inline constexpr uint32_t kUnlitCellColour = 0xFFFFFF;  // white
inline constexpr std::string_view kStartCaption = "▼";
inline constexpr std::string_view kStopCaption = "■";

// Everything the transport tells the main window. It is told, never asked:
// the transport keeps the chorus number, the strip rows and the page shown.
class TransportView {
 public:
  virtual ~TransportView() = default;

  virtual void lockControls() = 0;
  virtual void unlockControls() = 0;
  // Shows chart page 0..2.
  virtual void showPage(int page) = 0;
  // Puts the entry chord back into strip row 0.
  virtual void refreshEntryChord() = 0;
  virtual void setStartCaption(std::string_view caption) = 0;
  virtual void setChorusText(const std::string& text) = 0;
  // Background of chart cell label 0..95, as 0xRRGGBB.
  virtual void setCellBackground(int cell, uint32_t rgb) = 0;
  // Text of the big chord label `row` 0..4 (row 0 on top, furthest ahead).
  virtual void setStripText(int row, const std::string& text) = 0;
  // A practice moved the key: the chorus now playing sounds `semitones`
  // (0..11) above the song's key; 0 again when the performance ends.
  virtual void showKey(int semitones) { (void)semitones; }
};

// The view of a transport without a window: a record of what it was last
// told, nothing more.
class StoredTransportView : public TransportView {
 public:
  void lockControls() override { locked = true; }
  void unlockControls() override { locked = false; }
  void showPage(int page) override { this->page = page; }
  void refreshEntryChord() override {}
  void setStartCaption(std::string_view caption) override { startCaption = caption; }
  void setChorusText(const std::string& text) override { chorus = text; }
  void setCellBackground(int cell, uint32_t rgb) override;
  void setStripText(int row, const std::string& text) override;
  void showKey(int semitones) override { key = semitones; }

  bool locked = false;
  int key = 0;
  int page = 0;
  std::string startCaption{kStartCaption};
  std::string chorus = "0";
  std::array<uint32_t, kPageCells> cellColours = filledWhite();
  std::array<std::string, kStripRows> strip{};

 private:
  static std::array<uint32_t, kPageCells> filledWhite() {
    std::array<uint32_t, kPageCells> c{};
    c.fill(kUnlitCellColour);
    return c;
  }
};

}  // namespace kov::playback
