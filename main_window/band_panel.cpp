#include "main_window/band_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "gui_support/caption_room.h"
#include "gui_support/tool_window.h"
#include "playback/band_style.h"

namespace kov::gui {
namespace {

constexpr std::array<const char*, playback::kParts> kPartKeys = {"chords", "bass", "drums",
                                                                 "count"};

}  // namespace

BandPanel::BandPanel(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("F_band"));
  setWindowTitle(tr("バンド"));
  makeToolWindow(this);

  band_ = new QCheckBox(tr("ベースとドラムを加える(&B)"), this);
  band_->setObjectName(QStringLiteral("Ch_band"));
  style_ = new QComboBox(this);
  style_->setObjectName(QStringLiteral("L_bandstyle"));
  style_->addItem(tr("パターンのスタイル"), QString());
  for (const playback::BandStyle& s : playback::bandStyles()) {
    style_->addItem(QCoreApplication::translate("BandStyle", std::string(s.caption).c_str()),
                    QString::fromUtf8(s.name.data(), static_cast<qsizetype>(s.name.size())));
  }
  humanise_ = new QCheckBox(tr("強弱とタイミングを少し揺らす(&H)"), this);
  humanise_->setObjectName(QStringLiteral("Ch_humanise"));

  const std::array<QString, playback::kParts> captions = {tr("コード(&C)"), tr("ベース(&A)"),
                                                          tr("ドラム(&D)"), tr("カウント(&N)")};
  auto* grid = new QGridLayout;
  auto* levelHead = new QLabel(tr("音量"), this);
  auto* muteHead = new QLabel(tr("消音"), this);
  grid->addWidget(levelHead, 0, 1);
  grid->addWidget(muteHead, 0, 2);
  for (int i = 0; i < playback::kParts; ++i) {
    auto* label = new QLabel(captions[static_cast<size_t>(i)], this);
    giveRoom(label);
    auto* level = new QSpinBox(this);
    level->setObjectName(QStringLiteral("Tx_level_") + QString::fromLatin1(kPartKeys[i]));
    level->setRange(0, playback::kFullLevel);
    label->setBuddy(level);
    auto* mute = new QCheckBox(this);
    mute->setObjectName(QStringLiteral("Ch_mute_") + QString::fromLatin1(kPartKeys[i]));
    mute->setAccessibleName(tr("消音") + QStringLiteral(" ") +
                            label->text().remove(QLatin1Char('&')));
    grid->addWidget(label, i + 1, 0);
    grid->addWidget(level, i + 1, 1);
    grid->addWidget(mute, i + 1, 2);
    levels_[static_cast<size_t>(i)] = level;
    mutes_[static_cast<size_t>(i)] = mute;
  }

  auto* styleLabel = new QLabel(tr("スタイル(&S)"), this);
  styleLabel->setBuddy(style_);
  giveRoom(styleLabel);
  auto* styleRow = new QHBoxLayout;
  styleRow->addWidget(styleLabel);
  styleRow->addWidget(style_, 1);

  auto* close = new QPushButton(tr("閉じる"), this);
  close->setObjectName(QStringLiteral("Cmd_bandclose"));
  giveRoom(close);
  for (QCheckBox* box : {band_, humanise_}) giveRoom(box, box->text(), 32);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(band_);
  layout->addLayout(styleRow);
  layout->addLayout(grid);
  layout->addWidget(humanise_);
  layout->addLayout(bottom);

  const auto report = [this] {
    if (!showing_) Q_EMIT changed(read());
  };
  connect(band_, &QCheckBox::toggled, this, report);
  connect(style_, &QComboBox::currentIndexChanged, this, report);
  connect(humanise_, &QCheckBox::toggled, this, report);
  for (QSpinBox* level : levels_) connect(level, &QSpinBox::valueChanged, this, report);
  for (QCheckBox* mute : mutes_) {
    connect(mute, &QCheckBox::toggled, this, [this] { Q_EMIT mutesChanged(mutes()); });
  }
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  show(song::SongBand{});
  adjustSize();
  layout->activate();
}

void BandPanel::show(const song::SongBand& band) {
  showing_ = true;
  band_->setChecked(band.on);
  const int row = style_->findData(QString::fromStdString(band.style));
  style_->setCurrentIndex(row < 0 ? 0 : row);
  for (size_t i = 0; i < levels_.size(); ++i) levels_[i]->setValue(band.levels[i]);
  humanise_->setChecked(band.humanise);
  showing_ = false;
}

void BandPanel::setLocked(bool locked) {
  band_->setEnabled(!locked);
  style_->setEnabled(!locked);
  humanise_->setEnabled(!locked);
}

std::array<bool, playback::kParts> BandPanel::mutes() const {
  std::array<bool, playback::kParts> out{};
  for (size_t i = 0; i < mutes_.size(); ++i) out[i] = mutes_[i]->isChecked();
  return out;
}

song::SongBand BandPanel::read() const {
  song::SongBand b;
  b.on = band_->isChecked();
  b.style = style_->currentData().toString().toStdString();
  for (size_t i = 0; i < levels_.size(); ++i)
    b.levels[i] = static_cast<uint8_t>(levels_[i]->value());
  b.humanise = humanise_->isChecked();
  return b;
}

}  // namespace kov::gui
