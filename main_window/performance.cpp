#include "main_window/performance.h"

#include <QPushButton>

#include "main_window/chart_view.h"
#include "main_window/controls.h"
#include "main_window/f_main.h"
#include "main_window/transport_panel.h"

namespace kov::gui {
namespace {

QString qText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void WindowTransportView::lockControls() {
  window_.LockControls();
}

void WindowTransportView::unlockControls() {
  window_.UnlockControls();
}

void WindowTransportView::showPage(int page) {
  window_.ShowPage(page);
}

void WindowTransportView::refreshEntryChord() {
  window_.RefreshEntryChord();
}

void WindowTransportView::setStartCaption(std::string_view caption) {
  window_.transport().startButton()->setText(qText(caption));
}

void WindowTransportView::setChorusText(const std::string& text) {
  window_.transport().chorusLabel()->setText(qText(text));
}

void WindowTransportView::setCellBackground(int cell, uint32_t rgb) {
  window_.chart().setCellBackground(cell, rgb);
}

void WindowTransportView::setStripText(int row, const std::string& text) {
  if (row < 0 || row >= ChartView::kStripRows) return;
  window_.chart().strip(row)->setText(qText(text));
}

void WindowTransportView::showKey(int semitones) {
  window_.showPlayedKey(semitones);
}

bool Performance::ProbedLoop::poll(uint32_t now) {
  const auto began =
      probe_ ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
  const bool ran = inner_.poll(now);
  if (ran && probe_) probe_(began);
  if (ran && afterTick_) afterTick_();
  if (!inner_.running()) priority_.reset();
  return ran;
}

Performance::Performance(FMain& window, const patterns::PatternBank& bank, midi::MidiOutPort& port,
                         platform::Clock& clock, TickProbe tickProbe)
    : window_(window),
      clock_(clock),
      view_(window),
      transport_(window.song(), bank, port, view_),
      loop_(transport_, std::move(tickProbe), priority_),
      driver_(loop_, clock) {
  // Whatever the last tick and its drawing took, and however the event loop
  // rounds its timeouts, the next tick lands on the start of its millisecond.
  driver_.setLeadMs(2);
}

playback::StartClick Performance::clickStart() {
  if (!transport_.playing()) {
    transport_.setNotation(window_.notation());
    transport_.setShownPage(window_.currentPage());
  }
  const playback::StartClick result = transport_.clickStart(clock_.nowMs());
  if (result == playback::StartClick::kStarted) priority_.emplace();
  // A start or a stop request moves the due time: wait for the new one.
  if (result != playback::StartClick::kNoChord) driver_.start();
  return result;
}

void Performance::clickPause() {
  transport_.clickPause(clock_.nowMs());
  if (transport_.playing()) driver_.start();
}

void Performance::stopForQuit() {
  driver_.stop();
  transport_.closeForQuit();
  priority_.reset();
}

}  // namespace kov::gui
