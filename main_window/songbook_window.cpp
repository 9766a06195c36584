#include "main_window/songbook_window.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "gui_support/caption_room.h"
#include "gui_support/tool_window.h"
#include "main_window/songbook.h"

namespace kov::gui {

// The songs shown, in the songbook's order; the songbook filters and sorts.
class SongbookModel final : public QAbstractTableModel {
 public:
  explicit SongbookModel(QObject* parent) : QAbstractTableModel(parent) {}

  void setBook(Songbook* book) {
    beginResetModel();
    book_ = book;
    endResetModel();
  }
  void refilter(const QString& typed) {
    if (book_ == nullptr) return;
    beginResetModel();
    book_->setFilter(typed);
    endResetModel();
  }
  void markLoaded(int entry) {
    loaded_ = entry;
    if (rowCount() > 0)
      Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, Songbook::kColumns - 1));
  }
  int entryAt(int row) const {
    if (book_ == nullptr || row < 0 || row >= rowCount()) return -1;
    return book_->shown()[static_cast<size_t>(row)];
  }
  int rowOf(int entry) const {
    if (book_ == nullptr) return -1;
    const auto& shown = book_->shown();
    const auto at = std::find(shown.begin(), shown.end(), entry);
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || book_ == nullptr ? 0 : static_cast<int>(book_->shown().size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : Songbook::kColumns;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const int entry = entryAt(index.row());
    if (entry < 0) return {};
    const SongbookEntry& e = book_->entries()[static_cast<size_t>(entry)];
    if (role == Qt::FontRole && entry == loaded_) {
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    if (role == Qt::TextAlignmentRole && index.column() == Songbook::kTempo) {
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
      case Songbook::kTitle:
        return e.title;
      case Songbook::kComposer:
        return e.composer;
      case Songbook::kStyle:
        return e.style;
      case Songbook::kKey:
        return e.key;
      case Songbook::kTempo:
        return e.tempo > 0 ? QVariant(e.tempo) : QVariant(QString());
      default:
        return {};
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
      case Songbook::kTitle:
        return SongbookWindow::tr("曲名");
      case Songbook::kComposer:
        return SongbookWindow::tr("作曲者");
      case Songbook::kStyle:
        return SongbookWindow::tr("スタイル");
      case Songbook::kKey:
        return SongbookWindow::tr("キー");
      case Songbook::kTempo:
        return SongbookWindow::tr("テンポ");
      default:
        return {};
    }
  }
  void sort(int column, Qt::SortOrder order) override {
    if (book_ == nullptr || column < 0 || column >= Songbook::kColumns) return;
    beginResetModel();
    book_->sortBy(static_cast<Songbook::Column>(column), order == Qt::DescendingOrder);
    endResetModel();
  }

 private:
  Songbook* book_ = nullptr;
  int loaded_ = -1;
};

SongbookWindow::SongbookWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("F_songbook"));
  setWindowTitle(tr("曲集"));
  makeToolWindow(this);
  resize(560, 600);

  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("Tx_filter"));
  filter_->setPlaceholderText(tr("曲名、作曲者、スタイル"));
  filter_->setClearButtonEnabled(true);
  auto* filterLabel = new QLabel(tr("絞り込み(&F)"), this);
  filterLabel->setBuddy(filter_);
  giveRoom(filterLabel);

  model_ = new SongbookModel(this);
  list_ = new QTableView(this);
  list_->setObjectName(QStringLiteral("L_songbook"));
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setTabKeyNavigation(false);
  list_->setWordWrap(false);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  list_->horizontalHeader()->setStretchLastSection(false);
  list_->horizontalHeader()->setSectionResizeMode(Songbook::kTitle, QHeaderView::Stretch);
  list_->setSortingEnabled(false);
  // Sorting starts when a header is clicked; until then the file's order.
  list_->horizontalHeader()->setSortIndicatorShown(true);
  list_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  list_->horizontalHeader()->setSectionsClickable(true);
  connect(list_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
          [this](int column, Qt::SortOrder order) { model_->sort(column, order); });
  auto* listLabel = new QLabel(tr("曲(&S)"), this);
  listLabel->setBuddy(list_);
  giveRoom(listLabel);

  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("Lbl_bookcount"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("Lbl_bookstatus"));
  status_->setWordWrap(true);

  open_ = new QPushButton(tr("曲集を開く(&O)…"), this);
  open_->setObjectName(QStringLiteral("Cmd_bookopen"));
  folder_ = new QPushButton(tr("フォルダを開く(&D)…"), this);
  folder_->setObjectName(QStringLiteral("Cmd_bookfolder"));
  auto* load = new QPushButton(tr("読み込む(&L)"), this);
  load->setObjectName(QStringLiteral("Cmd_bookload"));
  recent_ = new QComboBox(this);
  recent_->setObjectName(QStringLiteral("L_bookrecent"));
  recent_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  recent_->setMinimumContentsLength(16);
  auto* recentLabel = new QLabel(tr("最近の曲集(&R)"), this);
  recentLabel->setBuddy(recent_);
  giveRoom(recentLabel);
  for (QPushButton* b : {open_, folder_, load}) giveRoom(b);

  auto* top = new QHBoxLayout;
  top->addWidget(filterLabel);
  top->addWidget(filter_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(load);
  buttons->addStretch();
  buttons->addWidget(open_);
  buttons->addWidget(folder_);
  auto* recentRow = new QHBoxLayout;
  recentRow->addWidget(recentLabel);
  recentRow->addWidget(recent_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(listLabel);
  layout->addWidget(list_, 1);
  layout->addWidget(count_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  layout->addLayout(recentRow);

  connect(filter_, &QLineEdit::textChanged, this, &SongbookWindow::refilter);
  // A double-click loads, and Enter (below), whatever the style makes of "activate".
  connect(list_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    const int entry = model_->entryAt(index.row());
    if (entry >= 0) Q_EMIT loadWanted(entry);
  });
  connect(load, &QPushButton::clicked, this, &SongbookWindow::loadCurrent);
  connect(open_, &QPushButton::clicked, this, &SongbookWindow::openWanted);
  connect(folder_, &QPushButton::clicked, this, &SongbookWindow::folderWanted);
  connect(recent_, &QComboBox::activated, this, [this](int index) {
    const QString path = recent_->itemData(index).toString();
    if (!path.isEmpty()) Q_EMIT recentWanted(path);
  });
  for (const auto& [keys, by] : {std::pair{QKeySequence(Qt::ALT | Qt::Key_PageUp), -1},
                                 std::pair{QKeySequence(Qt::ALT | Qt::Key_PageDown), 1}}) {
    auto* shortcut = new QShortcut(keys, this);
    const int step = by;
    connect(shortcut, &QShortcut::activated, this, [this, step] { Q_EMIT stepWanted(step); });
  }
  // Down from the filter goes into the list, Enter there loads the first song.
  filter_->installEventFilter(this);
  list_->installEventFilter(this);
  showBook(nullptr);
}

SongbookWindow::~SongbookWindow() = default;

void SongbookWindow::showBook(Songbook* book) {
  book_ = book;
  model_->setBook(book);
  list_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  setWindowTitle(book ? tr("曲集 - %1").arg(QString::fromStdString(book->name())) : tr("曲集"));
  filter_->clear();
  refilter();
  status_->clear();
  for (int c = Songbook::kComposer; c < Songbook::kColumns; ++c) list_->resizeColumnToContents(c);
}

void SongbookWindow::markLoaded(int entry) {
  model_->markLoaded(entry);
  const int row = model_->rowOf(entry);
  if (row >= 0) {
    list_->selectRow(row);
    list_->scrollTo(model_->index(row, 0));
  }
}

void SongbookWindow::setStatus(const QString& text) {
  status_->setText(text);
}

void SongbookWindow::showRecent(const QStringList& paths) {
  recent_->clear();
  for (const QString& path : paths) recent_->addItem(path, path);
  recent_->setCurrentIndex(-1);
}

int SongbookWindow::entryAt(int row) const {
  return model_->entryAt(row);
}

void SongbookWindow::refilter() {
  model_->refilter(filter_->text());
  const int shown = model_->rowCount();
  const int all = book_ ? static_cast<int>(book_->entries().size()) : 0;
  count_->setText(tr("%1 / %2 曲").arg(shown).arg(all));
  if (shown > 0) list_->selectRow(0);
}

void SongbookWindow::loadCurrent() {
  const QModelIndex current = list_->currentIndex();
  const int entry = model_->entryAt(current.isValid() ? current.row() : 0);
  if (entry >= 0) Q_EMIT loadWanted(entry);
}

bool SongbookWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      loadCurrent();
      return true;
    }
  }
  if (watched == filter_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
      list_->setFocus(Qt::TabFocusReason);
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      loadCurrent();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kov::gui
