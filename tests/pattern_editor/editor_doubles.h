#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/list_box.h"
#include "platform/prompter.h"

namespace kov::test {

// Answers questions from a script and keeps every text shown, in order.
// A question nobody scripted fails the test and is answered No.
class ScriptedPrompter final : public platform::Prompter {
 public:
  void answer(bool yes) { answers_.push_back(yes); }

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
  std::string askOpenPath(const std::string&, const std::string&) override {
    ADD_FAILURE() << "the editor asks for no file";
    return {};
  }
  std::string askSavePath(const std::string&, const std::string&, const std::string&) override {
    ADD_FAILURE() << "the editor asks for no file";
    return {};
  }

  bool allAnswersUsed() const { return answers_.empty(); }
  std::vector<std::string> shown;

 private:
  std::deque<bool> answers_;
};

// The main window's pattern list, in memory.
class ListBoxDouble final : public platform::ListBox {
 public:
  void clear() override {
    rows.clear();
    selected = -1;
  }
  void addRow(const std::string& text, int data) override { rows.emplace_back(text, data); }
  int count() const override { return static_cast<int>(rows.size()); }
  std::string text(int row) const override { return rows.at(static_cast<size_t>(row)).first; }
  int rowData(int row) const override { return rows.at(static_cast<size_t>(row)).second; }
  int selectedIndex() const override { return selected; }
  void select(int row) override { selected = row; }

  std::vector<std::pair<std::string, int>> rows;
  int selected = -1;
};

}  // namespace kov::test
