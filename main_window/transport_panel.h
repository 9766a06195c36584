#pragma once

#include <QObject>

class QPushButton;
class QWidget;

namespace kov::gui {

class ClickLabel;

// The start and pause buttons, the chorus number and the button that opens
// the pattern editor.
class TransportPanel : public QObject {
  Q_OBJECT
 public:
  explicit TransportPanel(QWidget* form);

  QPushButton* makeButton() const { return make_; }
  QPushButton* startButton() const { return start_; }
  QPushButton* pauseButton() const { return pause_; }
  ClickLabel* chorusLabel() const { return chorus_; }

 private:
  QPushButton* make_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* pause_ = nullptr;
  ClickLabel* chorus_ = nullptr;
};

}  // namespace kov::gui
