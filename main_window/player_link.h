#pragma once

namespace kov::gui {

// What the main window needs of the player beside its window notifications.
// The window works without one (nothing plays then).
class PlayerLink {
 public:
  virtual ~PlayerLink() = default;
  // The instrument list's row: the program of the next performance.
  virtual void setProgram(int program) = 0;
  // The window is going away, the port closes next: a running performance
  // loop must end, and the notes of the chord now sounding are released so
  // that an external synthesizer is not left with hanging notes.
  virtual void stopForQuit() = 0;
};

}  // namespace kov::gui
