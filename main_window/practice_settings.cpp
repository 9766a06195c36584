#include "main_window/practice_settings.h"

#include "main_window/user_settings.h"

#include <QSettings>
#include <algorithm>
#include <memory>

namespace kov::gui {
namespace {

int readInt(const QSettings& s, const char* key, int fallback, int lo, int hi) {
  bool ok = false;
  const int value = s.value(QString::fromUtf8(key)).toInt(&ok);
  return ok ? std::clamp(value, lo, hi) : fallback;
}

}  // namespace

PracticeSettings loadPracticeSettings() {
  PracticeSettings p;
  // A settings file that cannot be used leaves the defaults.
  const std::unique_ptr<QSettings> settings = openUserSettings();
  if (!settings) return p;
  QSettings& s = *settings;
  s.beginGroup(QStringLiteral("practice"));
  p.keyStep = static_cast<KeyStep>(readInt(s, "keyStep", 0, 0, kKeySteps - 1));
  p.tempoStepRows = readInt(s, "tempoStepRows", 0, 0, kMaxTempoStepRows);
  p.topTempoRow = readInt(s, "topTempoRow", song::kTempoRows - 1, 0, song::kTempoRows - 1);
  p.countInBars = readInt(s, "countInBars", 1, 1, 2);
  p.loopTimes = readInt(s, "loopTimes", 0, 0, kMaxLoopTimes);
  return p;
}

void storePracticeSettings(const PracticeSettings& p) {
  const std::unique_ptr<QSettings> settings = openUserSettings();
  if (!settings) return;
  QSettings& s = *settings;
  s.beginGroup(QStringLiteral("practice"));
  s.setValue(QStringLiteral("keyStep"), static_cast<int>(p.keyStep));
  s.setValue(QStringLiteral("tempoStepRows"), p.tempoStepRows);
  s.setValue(QStringLiteral("topTempoRow"), p.topTempoRow);
  s.setValue(QStringLiteral("countInBars"), p.countInBars);
  s.setValue(QStringLiteral("loopTimes"), p.loopTimes);
  s.endGroup();
  s.sync();
}

int keyStepSemitones(KeyStep step) {
  switch (step) {
    case KeyStep::kFourthUp:
      return 5;
    case KeyStep::kHalfStepUp:
      return 1;
    case KeyStep::kWholeStepUp:
      return 2;
    case KeyStep::kNone:
    case KeyStep::kRandom:
      break;
  }
  return 0;
}

playback::PerformanceOptions performanceOptions(const PracticeSettings& p, int loopFrom, int loopTo,
                                                uint32_t seed) {
  playback::PerformanceOptions o;
  o.countInBars = p.countInBars;
  o.tempoStepRows = p.tempoStepRows;
  o.topTempoRow = p.topTempoRow;
  o.keyStepSemitones = keyStepSemitones(p.keyStep);
  o.randomKeys = p.keyStep == KeyStep::kRandom;
  o.keySeed = seed;
  if (loopFrom >= 0 && loopTo >= loopFrom) {
    o.loopFrom = loopFrom;
    o.loopTo = loopTo;
    o.loopTimes = p.loopTimes;
  }
  return o;
}

}  // namespace kov::gui
