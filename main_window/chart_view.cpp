#include "main_window/chart_view.h"

#include <QPainter>
#include <QWidget>

#include "gui_support/fonts.h"
#include "harmony/chord_symbol.h"
#include "main_window/controls.h"

namespace kov::gui {
namespace {

constexpr int kChartTop = 264;
constexpr int kRowHeight = 64;
constexpr int kLeft = 32;
constexpr int kRight = 960;

// The chart's frame: a line above each row and below the last, and one on
// the right. It lies over the cell labels and lets the mouse through.
class GridLines : public QWidget {
 public:
  explicit GridLines(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Line_grid"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(kLeft, kChartTop, kRight - kLeft + 1, 6 * kRowHeight + 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QColor(0, 0, 0));
    for (int k = 0; k <= 6; ++k)
      painter.drawLine(0, k * kRowHeight, kRight - kLeft, k * kRowHeight);
    painter.drawLine(kRight - kLeft, 0, kRight - kLeft, 6 * kRowHeight);
  }
};

QString indexed(const char* name, int i) {
  return QStringLiteral("%1_%2").arg(QString::fromUtf8(name)).arg(i);
}

}  // namespace

ChartView::ChartView(QWidget* form) : QObject(form) {
  auto* band = place<QWidget>(form, "Shape1", QRect(8, 208, 681, 49));
  QPalette palette = band->palette();
  palette.setColor(QPalette::Window, QColor(255, 255, 128));
  band->setPalette(palette);
  band->setAutoFillBackground(true);

  for (int k = 0; k < kStripRows; ++k) {
    auto* label = placeLabel(form, indexed("L_cdname", k), QString(), QRect(8, 212, 681, 50),
                             Border::None, Qt::AlignCenter);
    label->setAutoFillBackground(false);
    label->setFont(gothicFont(32.25));
    label->setVisible(k == 0);
    strip_[k] = label;
  }

  for (int n = 0; n < kPages; ++n) {
    auto* tab = placeLabel(form, indexed("Lbl_p1", n), QStringLiteral("P%1").arg(n + 1),
                           QRect(696 + 48 * n, 216, 49, 41), Border::Single, Qt::AlignCenter);
    tab->setFont(gothicFont(27.75));
    connect(tab, &ClickLabel::clicked, this, [this, n] { Q_EMIT tabClicked(n); });
    tabs_[n] = tab;
  }

  for (int r = 0; r < kRowsPerPage; ++r) {
    auto* row =
        placeLabel(form, indexed("Lbl_sho", r), QString::number(4 * r + 1),
                   QRect(8, kChartTop + kRowHeight * r, 25, 65), Border::Single, Qt::AlignCenter);
    row->setFont(pGothicFont(11.25, true));
    connect(row, &ClickLabel::released, this,
            [this, r](Qt::MouseButton button, const QPoint& globalPos) {
              Q_EMIT rowReleased(r, button, globalPos);
            });
    rows_[r] = row;
  }

  for (int i = 0; i < kCellsPerPage; ++i) {
    const int column = (i / 4) % 4;
    const int row = i / 16;
    const int beat = i % 4;
    auto* cell =
        placeLabel(form, indexed("Lbl_codetable", i), QString(),
                   QRect(40 + 232 * column, kChartTop + kRowHeight * row + 16 * beat, 225, 17),
                   Border::None, Qt::AlignLeft | Qt::AlignVCenter);
    cell->setFont(pGothicFont(11.25));
    // The lock of a performance stops clicks, not reading.
    cell->setReadableWhenDisabled(true);
    connect(cell, &ClickLabel::released, this, [this, i, cell](Qt::MouseButton button) {
      Q_EMIT cellReleased(i, button, cell->releaseModifiers());
    });
    cells_[i] = cell;
  }

  new GridLines(form);
}

void ChartView::showPage(int page, const song::ChordChart& chart, const harmony::Notation& notation,
                         const BarShading& shading) {
  page_ = page;
  for (ClickLabel* tab : tabs_) tab->setColours(Qt::white, Qt::black);
  tabs_[page]->setColours(Qt::black, Qt::white);

  for (int r = 0; r < kRowsPerPage; ++r) {
    const int firstBar = page * 24 + 4 * r;
    rows_[r]->setText(QString::number(firstBar + 1));
    rows_[r]->setColours(rows_[r]->palette().color(QPalette::Active, QPalette::WindowText),
                         QColor::fromRgb(shading[firstBar]));
  }

  for (int i = 0; i < kCellsPerPage; ++i) {
    const harmony::ChordCell& c = chart.cells[page * kCellsPerPage + i];
    cells_[i]->setText(c.empty() ? QString()
                                 : QString::fromStdString(harmony::ChordSymbol(c, notation)));
  }
}

void ChartView::setCellBackground(int i, uint32_t rgb) {
  if (i < 0 || i >= kCellsPerPage) return;
  ClickLabel* label = cells_[i];
  label->setColours(label->palette().color(QPalette::Active, QPalette::WindowText),
                    QColor::fromRgb(rgb));
}

}  // namespace kov::gui
