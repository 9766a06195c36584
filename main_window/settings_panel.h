#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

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
  // characters the box takes when typed. An example song's title shows in
  // the interface's language while the box is left as it was shown.
  void showTitle(const std::string& title);
  // The song's title the box stands for: the one last shown until the user
  // types in the box, from then on what the box holds.
  std::string title() const;
  void showFileName(const std::string& path);

 private:
  SelectorList* tempo_ = nullptr;
  SelectorList* instrument_ = nullptr;
  SelectorList* pattern_ = nullptr;
  std::unique_ptr<QtListBox> patternBox_;
  QLineEdit* title_ = nullptr;
  TitleValidator* titleValidator_ = nullptr;
  std::string shownTitle_;
  QString shownText_;
  bool typed_ = false;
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
