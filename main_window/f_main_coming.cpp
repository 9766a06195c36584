// The coming chords in large type, beside or far from the window.
#include <QPushButton>
#include <QShortcut>

#include "main_window/coming_chords.h"
#include "main_window/f_main.h"
#include "main_window/performance.h"
#include "main_window/transport_panel.h"
#include "main_window/window_keys.h"

namespace kov::gui {

void FMain::bindComingChords() {
  comingWindow_ = new ComingChordsWindow(this);
  performance_->setAfterTick([this] { showComingChords(); });
  keys_->bind(QKeySequence(Qt::Key_F9), [this] {
    showComingChords();
    comingWindow_->show();
    comingWindow_->raise();
    comingWindow_->activateWindow();
  });
  // Space and P reach the transport from there too, as from the window.
  for (const auto& [key, button] : {std::pair{Qt::Key_Space, transport_->startButton()},
                                    std::pair{Qt::Key_P, transport_->pauseButton()}}) {
    auto* shortcut = new QShortcut(QKeySequence(key), comingWindow_);
    QPushButton* pressed = button;
    connect(shortcut, &QShortcut::activated, this, [pressed] {
      if (pressed->isVisible() && pressed->isEnabled()) pressed->click();
    });
  }
}

void FMain::showComingChords() {
  if (comingWindow_ == nullptr || !comingWindow_->isVisible()) return;
  playback::Transport& transport = performance_->transport();
  comingWindow_->showComing(transport.comingChords(), transport.playing());
}

}  // namespace kov::gui
