#pragma once

class QWidget;

namespace kov::gui {

// A window beside the main one that it belongs to (the band, practice,
// songbook and coming-chords windows): Escape closes it, and once it is
// hidden, by Escape, its close button or the window manager, its owner's
// window takes the keys again. A window manager usually does the latter;
// without one (a bare X server, a kiosk session) the X focus would stay
// nowhere and Space would reach no window until the user clicked one.
void makeToolWindow(QWidget* tool);

}  // namespace kov::gui
