#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "list_box_double.h"
#include "platform/list_box.h"
#include "platform/prompter.h"

namespace kov::test {

// Answers questions from a script and keeps every text shown, in order.
// A question nobody scripted fails the test and is answered No.
class ScriptedPrompter final : public platform::Prompter {
 public:
  void answer(bool yes) { answers_.push_back(yes); }
  void answerSave(SaveChoice choice) { saveAnswers_.push_back(choice); }

  void message(const std::string& text) override { shown.push_back("message: " + text); }
  bool askYesNo(const std::string& text) override {
    shown.push_back("question: " + text);
    if (answers_.empty()) {
      ADD_FAILURE() << "unscripted question: " << text;
      return false;
    }
    bool yes = answers_.front();
    answers_.pop_front();
    return yes;
  }
  SaveChoice askSaveChanges(const std::string& text) override {
    shown.push_back("save question: " + text);
    if (saveAnswers_.empty()) {
      ADD_FAILURE() << "unscripted save question: " << text;
      return SaveChoice::Cancel;
    }
    const SaveChoice choice = saveAnswers_.front();
    saveAnswers_.pop_front();
    return choice;
  }
  std::string askOpenPath(const std::string&, const std::string&) override {
    ADD_FAILURE() << "the editor asks for no file";
    return {};
  }
  std::string askSavePath(const std::string&, const std::string&, const std::string&) override {
    ADD_FAILURE() << "the editor asks for no file";
    return {};
  }

  bool allAnswersUsed() const { return answers_.empty() && saveAnswers_.empty(); }
  std::vector<std::string> shown;

 private:
  std::deque<bool> answers_;
  std::deque<SaveChoice> saveAnswers_;
};

}  // namespace kov::test
