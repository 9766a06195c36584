#pragma once

#include <string>

namespace kov::platform {

// Every dialog the program shows goes through one Prompter: message boxes
// captioned "KOV" and the file dialogs. The Qt windows use QMessageBox and
// QFileDialog; tests script the answers.
class Prompter {
 public:
  virtual ~Prompter() = default;
  // A message with an OK button.
  virtual void message(const std::string& text) = 0;
  // The same with the reason in full (what was tried, which files) behind
  // the box's details; where there is no such place only the message shows.
  virtual void messageWithDetail(const std::string& text, const std::string& detail) {
    (void)detail;
    message(text);
  }
  // A question with Yes and No; true for Yes.
  virtual bool askYesNo(const std::string& text) = 0;
  // What to do with unsaved work before it would be lost.
  enum class SaveChoice { Save, Discard, Cancel };
  // A question with Save, Discard and Cancel buttons. Where nobody can
  // answer, nothing is thrown away.
  virtual SaveChoice askSaveChanges(const std::string& text) {
    (void)text;
    return SaveChoice::Cancel;
  }
  // An existing file to open, or "" when cancelled.
  virtual std::string askOpenPath(const std::string& title, const std::string& filter) = 0;
  // A file name to save to (an existing one only after the user confirmed
  // replacing it), or "" when cancelled.
  virtual std::string askSavePath(const std::string& title, const std::string& filter,
                                  const std::string& initialPath) = 0;
  // An existing folder, or "" when cancelled (and where no one can choose).
  virtual std::string askFolderPath(const std::string& title) {
    (void)title;
    return {};
  }
};

}  // namespace kov::platform
