#include "main_window/songbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <array>
#include <memory>

#include "charts/chart_formats.h"
#include "charts/chart_import.h"
#include "charts/fitter.h"
#include "main_window/chart_import.h"
#include "main_window/user_settings.h"
#include "platform/file_messages.h"
#include "platform/text_file.h"
#include "song/song.h"
#include "song/tempo_table.h"

namespace kov::gui {
namespace {

QString qText(const std::string& text) {
  return QString::fromStdString(text);
}

constexpr std::array<const char*, 12> kKeyNames = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                   "Gb", "G",  "Ab", "A",  "Bb", "B"};

QString keyName(int pitchClass, bool minor) {
  const QString name =
      QString::fromUtf8(kKeyNames[static_cast<size_t>(((pitchClass % 12) + 12) % 12)]);
  return minor ? name + QStringLiteral("m") : name;
}

void fold(SongbookEntry& e) {
  e.foldedTitle = foldForFilter(e.title);
  e.foldedComposer = foldForFilter(e.composer);
  e.foldedStyle = foldForFilter(e.style);
}

// A file name from a title, for the save dialog: characters a file name
// cannot hold become "_".
std::string fileNameFor(const std::string& title) {
  QString name = qText(title).trimmed();
  for (QChar& c : name) {
    if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
        c == u'>' || c == u'|' || c.category() == QChar::Other_Control) {
      c = u'_';
    }
  }
  if (name.isEmpty()) name = QStringLiteral("song");
  return (name + QStringLiteral(".kov")).toStdString();
}

}  // namespace

QString foldForFilter(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (QChar c : decomposed) {
    const QChar::Category cat = c.category();
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
        cat == QChar::Mark_Enclosing) {
      continue;
    }
    out += c;
  }
  return out.toCaseFolded();
}

std::optional<Songbook> Songbook::fromBytes(const std::string& path, std::string_view bytes,
                                            std::string& error) {
  charts::ReadResult read = charts::readChart(charts::detectFormat(path, bytes), bytes);
  if (!read.ok() || read.songs.empty()) {
    error = read.error;
    return std::nullopt;
  }
  Songbook book;
  book.path_ = path;
  book.name_ = read.playlistName.empty() ? QFileInfo(qText(path)).completeBaseName().toStdString()
                                         : read.playlistName;
  book.sheets_ = std::move(read.songs);
  book.entries_.reserve(book.sheets_.size());
  for (size_t i = 0; i < book.sheets_.size(); ++i) {
    const charts::LeadSheet& s = book.sheets_[i];
    SongbookEntry e;
    e.title = qText(s.title);
    e.composer = qText(s.composer);
    e.style = qText(s.style);
    if (s.key) e.key = keyName(*s.key, s.minorKey);
    e.tempo = s.tempo.value_or(0);
    e.sheet = static_cast<int>(i);
    fold(e);
    book.entries_.push_back(std::move(e));
  }
  book.reorder();
  return book;
}

std::optional<Songbook> Songbook::open(const std::string& path, std::string& error) {
  const QFileInfo info(qText(path));
  if (!info.isDir()) {
    std::string bytes;
    const platform::ErrorCode code = platform::readWholeFile(path, bytes, charts::kChartMaxBytes);
    if (code != platform::kOk) {
      error = platform::fileFailureMessage({platform::FileOperation::kOpenChart, code, path});
      return std::nullopt;
    }
    return fromBytes(path, bytes, error);
  }

  Songbook book;
  book.path_ = path;
  book.folder_ = true;
  book.name_ = info.fileName().toStdString();
  const QDir dir(info.absoluteFilePath());
  const QStringList files =
      dir.entryList({QStringLiteral("*.kov"), QStringLiteral("*.KOV")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    const std::string songPath = dir.filePath(file).toStdString();
    song::Song s;
    // A file that cannot be read is listed by its name; loading it says why.
    const bool read = song::LoadSong(s, songPath).ok();
    SongbookEntry e;
    e.title = read && !s.settings.title.empty() ? qText(s.settings.title)
                                                : QFileInfo(file).completeBaseName();
    if (read && s.settings.relative) e.key = keyName(s.settings.key, false);
    if (read) e.tempo = song::tempoOfRow(s.settings.tempoIndex);
    e.path = songPath;
    fold(e);
    book.entries_.push_back(std::move(e));
  }
  if (book.entries_.empty()) {
    error = QCoreApplication::translate("Songbook", "%1 には .kov ファイルがありません")
                .arg(qText(path))
                .toStdString();
    return std::nullopt;
  }
  book.reorder();
  return book;
}

void Songbook::setFilter(const QString& typed) {
  words_ = foldForFilter(typed).split(QChar(u' '), Qt::SkipEmptyParts);
  shown_.clear();
  for (int i : order_) {
    const SongbookEntry& e = entries_[static_cast<size_t>(i)];
    const bool all = std::all_of(words_.begin(), words_.end(), [&](const QString& w) {
      return e.foldedTitle.contains(w) || e.foldedComposer.contains(w) || e.foldedStyle.contains(w);
    });
    if (all) shown_.push_back(i);
  }
}

void Songbook::sortBy(Column column, bool descending) {
  sortColumn_ = column;
  descending_ = descending;
  sorted_ = true;
  reorder();
}

void Songbook::reorder() {
  order_.resize(entries_.size());
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
  if (sorted_) {
    const auto text = [this](int i) -> const QString& {
      const SongbookEntry& e = entries_[static_cast<size_t>(i)];
      switch (sortColumn_) {
        case kComposer:
          return e.foldedComposer;
        case kStyle:
          return e.foldedStyle;
        case kKey:
          return e.key;
        default:
          return e.foldedTitle;
      }
    };
    // Ties keep the file's order, in either direction.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
      int c = 0;
      if (sortColumn_ == kTempo) {
        c = entries_[static_cast<size_t>(a)].tempo - entries_[static_cast<size_t>(b)].tempo;
      } else {
        c = QString::compare(text(a), text(b));
      }
      return descending_ ? c > 0 : c < 0;
    });
  }
  QString typed = words_.join(QChar(u' '));
  setFilter(typed);
}

SongbookSong Songbook::song(int entry) const {
  SongbookSong out;
  if (entry < 0 || entry >= static_cast<int>(entries_.size())) return out;
  const SongbookEntry& e = entries_[static_cast<size_t>(entry)];
  if (!e.path.empty()) {
    out.songPath = e.path;
    return out;
  }
  charts::FitResult fit = charts::fitLeadSheet(sheets_[static_cast<size_t>(e.sheet)]);
  if (!fit.ok()) {
    out.failure = fit.error;
    return out;
  }
  out.content = songFileContentOf(fit.song);
  out.warnings = describeWarnings(fit.warnings);
  out.style = sheets_[static_cast<size_t>(e.sheet)].style;
  const QDir beside = QFileInfo(qText(path_)).absoluteDir();
  out.savePath = beside.filePath(qText(fileNameFor(fit.song.settings.title))).toStdString();
  return out;
}

QStringList RecentSongbooks::paths() const {
  // A settings file that cannot be used keeps no songbooks.
  const std::unique_ptr<QSettings> settings = openUserSettings();
  QStringList paths =
      settings ? settings->value(QStringLiteral("recentSongbooks")).toStringList() : QStringList();
  paths.removeAll(QString());
  if (paths.size() > kKept) paths.resize(kKept);
  return paths;
}

void RecentSongbooks::add(const QString& path) {
  const QString entry = QFileInfo(path).absoluteFilePath();
  QStringList paths = this->paths();
  paths.removeAll(entry);
  paths.prepend(entry);
  if (paths.size() > kKept) paths.resize(kKept);
  const std::unique_ptr<QSettings> settings = openUserSettings();
  if (!settings) return;
  settings->setValue(QStringLiteral("recentSongbooks"), paths);
  settings->sync();
}

}  // namespace kov::gui
