#include "main_window/marker_panel.h"

#include <QCoreApplication>
#include <QWidget>

#include "main_window/controls.h"
#include "song/markers.h"

namespace kov::gui {
namespace {

ClickLabel* placeValue(QWidget* form, const char* name, const QRect& rect) {
  return placeLabel(form, QString::fromUtf8(name), QString(), rect, Border::Single,
                    Qt::AlignCenter);
}

}  // namespace

MarkerPanel::MarkerPanel(QWidget* form) : QObject(form) {
  placeHeader(form, "Lbl_lastl", QCoreApplication::translate("MarkerPanel", "END位置"),
              QRect(864, 48, 81, 17));
  values_[EndBar] = placeValue(form, "Lbl_last", QRect(944, 48, 17, 17));
  placeHeader(form, "Lbl_introl", QCoreApplication::translate("MarkerPanel", "ｲﾝﾄﾛ小節数"),
              QRect(864, 64, 81, 17));
  values_[IntroBars] = placeValue(form, "Lbl_intro", QRect(944, 64, 17, 17));
  placeHeader(form, "Lbl_endil", QCoreApplication::translate("MarkerPanel", "ｴﾝﾃﾞ小節数"),
              QRect(864, 80, 81, 17));
  values_[EndingBars] = placeValue(form, "Lbl_endi", QRect(944, 80, 17, 17));
  placeHeader(form, "Label19", QCoreApplication::translate("MarkerPanel", "演奏"),
              QRect(864, 96, 49, 17));
  placeHeader(form, "Label11", QCoreApplication::translate("MarkerPanel", "ｶｳﾝﾄ"),
              QRect(912, 96, 49, 17));
  placeHeader(form, "Lbl_froml", QCoreApplication::translate("MarkerPanel", "開始"),
              QRect(864, 112, 33, 17));
  values_[PlayFrom] = placeValue(form, "Lbl_from", QRect(896, 112, 17, 17));
  countMode_ = placeValue(form, "Lbl_stick", QRect(912, 112, 49, 17));
  placeHeader(form, "Lbl_tol", QCoreApplication::translate("MarkerPanel", "終了"),
              QRect(864, 128, 33, 17));
  values_[PlayTo] = placeValue(form, "Lbl_to", QRect(896, 128, 17, 17));
  placeHeader(form, "Lbl_chol", QCoreApplication::translate("MarkerPanel", "ｺｰﾗｽ"),
              QRect(912, 128, 33, 17));
  values_[Choruses] = placeValue(form, "Lbl_cho", QRect(944, 128, 17, 17));

  for (int v = 0; v < kValues; ++v) {
    connect(values_[v], &ClickLabel::released, this, [this, v](Qt::MouseButton button) {
      Q_EMIT valueReleased(static_cast<Value>(v), button);
    });
  }
  connect(countMode_, &ClickLabel::released, this,
          [this](Qt::MouseButton button) { Q_EMIT countModeReleased(button); });

  showMarkers(song::SongSettings{});
}

void MarkerPanel::showMarkers(const song::SongSettings& settings) {
  const std::array<int, kValues> numbers = {settings.endBar,     settings.introBars,
                                            settings.endingBars, settings.playFrom,
                                            settings.playTo,     settings.choruses};
  for (int v = 0; v < kValues; ++v) values_[v]->setText(QString::number(numbers[v]));
  showCountMode(settings.countMode);
}

void MarkerPanel::showCountMode(int countMode) {
  countMode_->setTag(QString::number(countMode));
  countMode_->setText(
      QCoreApplication::translate("Markers", song::countModeCaption(countMode).data()));
}

}  // namespace kov::gui
