#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace kov::gui {

// The user's settings file: kov/kov.conf under $XDG_CONFIG_HOME (~/.config).
QString userSettingsPath();

// The settings, or nullptr when the file is there but is no regular file
// (a FIFO would block the window for ever) or is larger than any settings
// file of ours: then the defaults hold and nothing is written.
std::unique_ptr<QSettings> openUserSettings();

// Why the settings file is not used, or "" when it is (or is not there yet).
QString userSettingsProblem();

}  // namespace kov::gui
