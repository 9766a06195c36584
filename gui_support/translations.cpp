#include "gui_support/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "platform/catalogue.h"

namespace kov::gui {
namespace {

// The English catalogue is built into the program (see CMakeLists.txt).
const QString kOwnCatalogue = QStringLiteral(":/i18n/kov_en.qm");

std::unique_ptr<QTranslator> own;
std::unique_ptr<QTranslator> qtOwn;

std::string lookUp(const char* context, const char* source) {
  if (!own) return {};
  return own->translate(context, source).toStdString();
}

void putAway(std::unique_ptr<QTranslator>& translator) {
  if (translator && QCoreApplication::instance())
    QCoreApplication::removeTranslator(translator.get());
  translator.reset();
}

std::unique_ptr<QTranslator> loaded(const QString& file, const QString& folder) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(file, folder)) return nullptr;
  if (QCoreApplication::instance()) QCoreApplication::installTranslator(translator.get());
  return translator;
}

}  // namespace

QString qtTranslationsPath() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

std::string useLanguage(Language language, bool qtTexts) {
  platform::installCatalogue(nullptr);
  putAway(own);
  putAway(qtOwn);
  std::string missing;

  if (language == Language::English) {
    // Qt's own texts are English already.
    own = loaded(kOwnCatalogue, QString());
    if (own) {
      platform::installCatalogue(&lookUp);
    } else {
      // Without the catalogue there is nothing to say this in but English.
      missing = "the English catalogue " + kOwnCatalogue.toStdString() + " is missing";
    }
  } else if (qtTexts) {
    // qtbase holds the dialogs' and message boxes' texts; qt_ja is the older
    // name that gathers every module.
    qtOwn = loaded(QStringLiteral("qtbase_ja"), qtTranslationsPath());
    if (!qtOwn) qtOwn = loaded(QStringLiteral("qt_ja"), qtTranslationsPath());
    if (!qtOwn) {
      missing = platform::fillIn(
          platform::translate("Translations",
                              "Qtの日本語訳(qtbase_ja.qm)が%1にありません(qt6-translations-l10n)"),
          {qtTranslationsPath().toStdString()});
    }
  }

  const QLocale::Language wanted =
      language == Language::English ? QLocale::English : QLocale::Japanese;
  // Dates and sizes in the file dialogs follow the same choice.
  QLocale::setDefault(QLocale::system().language() == wanted ? QLocale::system() : QLocale(wanted));
  return missing;
}

}  // namespace kov::gui
