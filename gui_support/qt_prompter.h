#pragma once

#include "platform/prompter.h"

class QWidget;

namespace kov::gui {

// Message boxes captioned "KOV" and the toolkit's own file dialogs, all modal
// to `owner`.
class QtPrompter final : public platform::Prompter {
 public:
  explicit QtPrompter(QWidget* owner = nullptr) : owner_(owner) {}
  void setOwner(QWidget* owner) { owner_ = owner; }

  void message(const std::string& text) override;
  void messageWithDetail(const std::string& text, const std::string& detail) override;
  bool askYesNo(const std::string& text) override;
  SaveChoice askSaveChanges(const std::string& text) override;
  std::string askOpenPath(const std::string& title, const std::string& filter) override;
  std::string askFolderPath(const std::string& title) override;
  std::string askSavePath(const std::string& title, const std::string& filter,
                          const std::string& initialPath) override;

 private:
  QWidget* owner_;
};

}  // namespace kov::gui
