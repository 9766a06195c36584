#pragma once

#include <QObject>
#include <memory>

class QLineEdit;
class QPushButton;
class QWidget;

namespace kov::gui {

class ClickLabel;
class QtListBox;
class SelectorList;
class TitleValidator;

// Song settings and file controls: tempo, instrument and pattern lists, the
// title box, the file buttons and the file name field.
class SettingsPanel : public QObject {
  Q_OBJECT
 public:
  explicit SettingsPanel(QWidget* form);
  ~SettingsPanel() override;

  SelectorList* tempoList() const { return tempo_; }
  SelectorList* instrumentList() const { return instrument_; }
  SelectorList* patternList() const { return pattern_; }
  // The pattern list as the pattern bank fills it.
  QtListBox& patternListBox() { return *patternBox_; }
  QLineEdit* titleBox() const { return title_; }
  QPushButton* readButton() const { return read_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* clearButton() const { return clear_; }
  QPushButton* endButton() const { return end_; }

  // Shows a title set by the program; it may be longer than the 20
  // characters the box takes when typed.
  void showTitle(const std::string& title);
  void showFileName(const std::string& path);

 private:
  SelectorList* tempo_ = nullptr;
  SelectorList* instrument_ = nullptr;
  SelectorList* pattern_ = nullptr;
  std::unique_ptr<QtListBox> patternBox_;
  QLineEdit* title_ = nullptr;
  TitleValidator* titleValidator_ = nullptr;
  QPushButton* read_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* end_ = nullptr;
  ClickLabel* fileName_ = nullptr;
};

// The tempo list's captions: 50 to 250 in steps of 5, then 260 to 300.
QStringList tempoItems();
// The first 31 General MIDI instruments; a row is its program number.
QStringList instrumentItems();

}  // namespace kov::gui
