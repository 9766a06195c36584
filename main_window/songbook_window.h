#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kov::gui {

class Songbook;
class SongbookModel;

// The songbook window "曲集" beside the main window: a filter typed as the
// list narrows, the songs with title, composer, style, key and tempo (a
// click on a column's header sorts by it), and the buttons that open
// another playlist or folder. Enter or a double-click on a song asks for
// it, Alt+PageUp / Alt+PageDown for the one before or after the one loaded.
class SongbookWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SongbookWindow(QWidget* parent);
  ~SongbookWindow() override;

  // Shows `book` (the window does not own it), or nothing.
  void showBook(Songbook* book);
  // The entry loaded last is marked in the list.
  void markLoaded(int entry);
  // A line under the list: what the last load said.
  void setStatus(const QString& text);
  void showRecent(const QStringList& paths);

  QLineEdit* filterBox() const { return filter_; }
  QTableView* list() const { return list_; }
  QPushButton* openButton() const { return open_; }
  QPushButton* folderButton() const { return folder_; }
  QComboBox* recentList() const { return recent_; }
  QLabel* statusLabel() const { return status_; }
  // The entry of list row `row`.
  int entryAt(int row) const;

 Q_SIGNALS:
  void loadWanted(int entry);
  void stepWanted(int by);
  void openWanted();
  void folderWanted();
  void recentWanted(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refilter();
  void loadCurrent();

  Songbook* book_ = nullptr;
  SongbookModel* model_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QTableView* list_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* folder_ = nullptr;
  QComboBox* recent_ = nullptr;
};

}  // namespace kov::gui
