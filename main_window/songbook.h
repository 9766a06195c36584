#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "charts/lead_sheet.h"
#include "song/song_file.h"

namespace kov::gui {

// One song of a songbook as its list shows it.
struct SongbookEntry {
  QString title, composer, style, key;
  int tempo = 0;  // beats per minute; 0 when the chart gives none
  // Folded for the filter and the order: case and accents dropped.
  QString foldedTitle, foldedComposer, foldedStyle;
  int sheet = -1;    // the song's sheet in the playlist
  std::string path;  // or its .kov file in the folder
};

// A song of the songbook ready for the window, as a file's values are
// applied, or the message that says why there is none.
struct SongbookSong {
  std::optional<song::SongFileContent> content;  // a song of a playlist
  std::string songPath;                          // or a .kov file to read
  std::string warnings;
  std::string style;  // as the chart names it; "" for none and for a .kov file
  std::string failure;
  // Where saving it offers to keep it: beside the playlist, named by its title.
  std::string savePath;
};

// The songs of a playlist (an iReal Pro page or links, a text of several
// charts, any chart file) or of a folder of .kov files, listed with title,
// composer, style, key and tempo, filtered as typed and sorted by any of
// these. Only the list is read when it opens; a song of a playlist is fitted
// to the chart when it is loaded, and becomes a .kov file only when the user
// saves it.
class Songbook {
 public:
  enum Column { kTitle, kComposer, kStyle, kKey, kTempo, kColumns };

  // Reads the playlist or the folder at `path`; nullopt with `error` said
  // when nothing can be listed.
  static std::optional<Songbook> open(const std::string& path, std::string& error);
  // A playlist already in memory, as a benchmark or a test makes it.
  static std::optional<Songbook> fromBytes(const std::string& path, std::string_view bytes,
                                           std::string& error);

  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }
  bool isFolder() const { return folder_; }
  const std::vector<SongbookEntry>& entries() const { return entries_; }

  // Shows only the songs whose title, composer or style holds every word of
  // `typed`, case and accents ignored, in the order chosen last.
  void setFilter(const QString& typed);
  void sortBy(Column column, bool descending);
  Column sortColumn() const { return sortColumn_; }
  bool sortDescending() const { return descending_; }
  // Entries shown, in list order.
  const std::vector<int>& shown() const { return shown_; }

  SongbookSong song(int entry) const;

 private:
  void reorder();

  std::string path_;
  std::string name_;
  bool folder_ = false;
  std::vector<charts::LeadSheet> sheets_;
  std::vector<SongbookEntry> entries_;
  std::vector<int> order_;  // every entry, sorted
  std::vector<int> shown_;
  QStringList words_;
  Column sortColumn_ = kTitle;
  bool descending_ = false;
  bool sorted_ = false;  // false: the file's own order
};

// Text without case and accents, as the filter compares it.
QString foldForFilter(const QString& text);

// The songbooks last opened, newest first, kept beside the recent songs.
class RecentSongbooks {
 public:
  static constexpr int kKept = 5;
  QStringList paths() const;
  void add(const QString& path);
};

}  // namespace kov::gui
