// The English catalogue kept in the repository: complete, current with the
// code, and faithful to the values each message fills in.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <vector>

#include "japanese_text.h"

namespace kov::test {
namespace {

struct Entry {
  QString context;
  QString source;
  QString translation;
  bool finished = false;
};

std::vector<Entry> readCatalogue(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  std::vector<Entry> entries;
  QXmlStreamReader xml(&file);
  QString context;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("message")) {
      entries.push_back({context, {}, {}, false});
    } else if (xml.name() == QLatin1String("source")) {
      entries.back().source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      const QString type = xml.attributes().value(QLatin1String("type")).toString();
      entries.back().translation = xml.readElementText();
      entries.back().finished = type.isEmpty();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return entries;
}

QSet<QString> placeholders(const QString& text) {
  QSet<QString> found;
  static const QRegularExpression marker(QStringLiteral("%[1-9]"));
  for (const QRegularExpressionMatch& m : marker.globalMatch(text)) found.insert(m.captured());
  return found;
}

std::string where(const Entry& e) {
  return (e.context + QStringLiteral(" / ") + e.source).toStdString();
}

TEST(EnglishCatalogue, EveryMessageHasAFinishedEnglishTranslationWithTheSameValues) {
  const std::vector<Entry> entries = readCatalogue(QStringLiteral(KOV_ENGLISH_TS));
  ASSERT_FALSE(entries.empty());
  for (const Entry& e : entries) {
    EXPECT_TRUE(e.finished) << "unfinished: " << where(e);
    EXPECT_FALSE(e.translation.trimmed().isEmpty()) << "empty: " << where(e);
    EXPECT_FALSE(hasJapanese(e.translation)) << "Japanese left in: " << where(e);
    EXPECT_EQ(placeholders(e.translation), placeholders(e.source)) << where(e);
  }
}

// The fixture step of this test runs lupdate over the code as it is now; every
// text it finds must already be in the catalogue kept in the repository.
TEST(EnglishCatalogue, HoldsEveryTextTheCodeMarks) {
  QSet<QString> kept;
  for (const Entry& e : readCatalogue(QStringLiteral(KOV_ENGLISH_TS)))
    kept.insert(e.context + QChar(0) + e.source);
  const std::vector<Entry> fresh = readCatalogue(QStringLiteral(KOV_FRESH_TS));
  ASSERT_FALSE(fresh.empty());
  for (const Entry& e : fresh) {
    EXPECT_TRUE(kept.contains(e.context + QChar(0) + e.source))
        << "not in gui_support/kov_en.ts (build the target update_translations and translate it): "
        << where(e);
  }
}

}  // namespace
}  // namespace kov::test
