#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace kov::test {

// Dialogs answered from a script. Every message and question is recorded; a
// question or file dialog without a scripted answer fails the test.
class ScriptedPrompter final : public platform::Prompter {
 public:
  struct FileDialog {
    std::string title;
    std::string filter;
    std::string initialPath;
  };

  void message(const std::string& text) override { messages.push_back(text); }

  bool askYesNo(const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return false;
    }
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }

  SaveChoice askSaveChanges(const std::string& text) override {
    saveQuestions.push_back(text);
    if (saveAnswers.empty()) {
      ADD_FAILURE() << "unexpected save question: " << text;
      return SaveChoice::Cancel;
    }
    const SaveChoice choice = saveAnswers.front();
    saveAnswers.pop_front();
    return choice;
  }

  std::string askOpenPath(const std::string& title, const std::string& filter) override {
    openDialogs.push_back({title, filter, {}});
    return next(openPaths, "open");
  }

  std::string askSavePath(const std::string& title, const std::string& filter,
                          const std::string& initialPath) override {
    saveDialogs.push_back({title, filter, initialPath});
    return next(savePaths, "save");
  }

  std::string askFolderPath(const std::string& title) override {
    folderDialogs.push_back(title);
    return next(folderPaths, "folder");
  }

  std::deque<bool> answers;
  std::deque<std::string> folderPaths;
  std::vector<std::string> folderDialogs;
  std::deque<SaveChoice> saveAnswers;
  std::vector<std::string> saveQuestions;
  std::deque<std::string> openPaths;
  std::deque<std::string> savePaths;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::vector<FileDialog> openDialogs;
  std::vector<FileDialog> saveDialogs;

 private:
  static std::string next(std::deque<std::string>& paths, const char* kind) {
    if (paths.empty()) {
      ADD_FAILURE() << "unexpected " << kind << " dialog";
      return {};
    }
    std::string path = paths.front();
    paths.pop_front();
    return path;
  }
};

}  // namespace kov::test
