#include "charts/musicxml/mxl_archive.h"

#include <zip.h>

#include <array>
#include <ctime>
#include <memory>

#include "charts/musicxml/xml_document.h"
#include "platform/catalogue.h"

namespace kov::charts {
namespace {

constexpr const char* kContainerPath = "META-INF/container.xml";
constexpr const char* kScorePath = "score.musicxml";
constexpr std::string_view kMimeType = "application/vnd.recordare.musicxml";
// The container is a few lines; anything larger is not one.
constexpr size_t kMaxContainerBytes = 64 * 1024;

struct ArchiveCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct SourceFreer {
  void operator()(zip_source_t* src) const { zip_source_free(src); }
};
using Source = std::unique_ptr<zip_source_t, SourceFreer>;

std::string libzipMessage(zip_error_t* error) {
  return zip_error_strerror(error);
}

// Reads one entry in chunks, stopping one byte past the limit.
bool readEntry(zip_t* za, zip_uint64_t index, size_t limit, std::string& out,
               std::string& message) {
  zip_file_t* file = zip_fopen_index(za, index, 0);
  if (file == nullptr) {
    message = platform::fillIn(platform::translate("Charts", "アーカイブの項目を開けません: %1"),
                               {zip_strerror(za)});
    return false;
  }
  out.clear();
  std::array<char, 64 * 1024> chunk;
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
    if (n < 0) {
      message =
          platform::fillIn(platform::translate("Charts", "アーカイブの項目が壊れています: %1"),
                           {zip_file_strerror(file)});
      ok = false;
      break;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > limit) {
      // The container's limit is 64 KiB, the score's 16 MiB: each in its unit.
      const std::string size = limit % (size_t{1} << 20) == 0
                                   ? std::to_string(limit >> 20) + " MiB"
                                   : std::to_string(limit >> 10) + " KiB";
      message = platform::fillIn(
          platform::translate("Charts", "アーカイブの項目を展開すると%1を超えます"), {size});
      ok = false;
      break;
    }
    out.append(chunk.data(), static_cast<size_t>(n));
  }
  zip_fclose(file);
  return ok;
}

bool hasScoreExtension(std::string_view name) {
  auto endsWith = [&](std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
  };
  return endsWith(".musicxml") || endsWith(".xml");
}

// The score's path: the first rootfile of the container, or, for archives
// made without one, the first score-like entry outside META-INF.
bool findScore(zip_t* za, zip_uint64_t& index, std::string& message) {
  const zip_int64_t container = zip_name_locate(za, kContainerPath, 0);
  if (container >= 0) {
    std::string xml;
    if (!readEntry(za, static_cast<zip_uint64_t>(container), kMaxContainerBytes, xml, message)) {
      return false;
    }
    pugi::xml_document doc;
    if (!loadXml(xml, doc, message)) {
      message = "META-INF/container.xml: " + message;
      return false;
    }
    const pugi::xml_node rootfile = doc.child("container").child("rootfiles").child("rootfile");
    const std::string path = rootfile.attribute("full-path").value();
    if (path.empty()) {
      message = platform::translate("Charts", "META-INF/container.xmlに楽譜の指定がありません");
      return false;
    }
    const zip_int64_t at = zip_name_locate(za, path.c_str(), 0);
    if (at < 0) {
      message = platform::fillIn(
          platform::translate("Charts",
                              "META-INF/container.xmlが指す楽譜%1がアーカイブにありません"),
          {path});
      return false;
    }
    index = static_cast<zip_uint64_t>(at);
    return true;
  }
  const zip_int64_t entries = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr) continue;
    const std::string_view n(name);
    if (n.substr(0, 9) != "META-INF/" && hasScoreExtension(n)) {
      index = static_cast<zip_uint64_t>(i);
      return true;
    }
  }
  message = platform::translate("Charts", "アーカイブにMusicXMLの楽譜がありません");
  return false;
}

}  // namespace

bool looksLikeZip(std::string_view bytes) {
  return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

bool extractMxlScore(std::string_view archive, size_t maxEntryBytes, std::string& score,
                     std::string& message) {
  zip_error_t error;
  zip_error_init(&error);
  Source source(zip_source_buffer_create(archive.data(), archive.size(), 0, &error));
  if (!source) {
    message = platform::fillIn(platform::translate("Charts", "アーカイブを読めません: %1"),
                               {libzipMessage(&error)});
    zip_error_fini(&error);
    return false;
  }
  // The stricter checks compare every entry's own header with the archive's
  // directory, so a wrong checksum in either is found.
  Archive za(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!za) {
    message =
        platform::fillIn(platform::translate("Charts", "使えるzipアーカイブではありません: %1"),
                         {libzipMessage(&error)});
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  source.release();  // the archive owns it now
  zip_uint64_t index = 0;
  if (!findScore(za.get(), index, message)) return false;
  return readEntry(za.get(), index, maxEntryBytes, score, message);
}

bool packMxlScore(std::string_view score, std::string& archive, std::string& message) {
  static const std::string kContainer =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<container>\n"
      "  <rootfiles>\n"
      "    <rootfile full-path=\"" +
      std::string(kScorePath) +
      "\" media-type=\"application/vnd.recordare.musicxml+xml\"/>\n"
      "  </rootfiles>\n"
      "</container>\n";
  // 2000-01-01 00:00 UTC: any fixed date keeps the bytes reproducible.
  constexpr time_t kFixedDate = 946684800;

  zip_error_t error;
  zip_error_init(&error);
  Source source(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!source) {
    message = platform::fillIn(platform::translate("Charts", "アーカイブを作れません: %1"),
                               {libzipMessage(&error)});
    zip_error_fini(&error);
    return false;
  }
  // The source must outlive zip_close, which writes the archive into it.
  zip_source_keep(source.get());
  zip_t* za = zip_open_from_source(source.get(), ZIP_TRUNCATE, &error);
  if (za == nullptr) {
    zip_source_free(source.get());  // drops the reference kept above
    message = platform::fillIn(platform::translate("Charts", "アーカイブを作れません: %1"),
                               {libzipMessage(&error)});
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);

  struct Entry {
    const char* name;
    std::string_view data;
    bool stored;
  } entries[] = {{"mimetype", kMimeType, true},
                 {kContainerPath, kContainer, false},
                 {kScorePath, score, false}};
  for (const Entry& e : entries) {
    zip_source_t* data = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    const zip_int64_t at = data == nullptr ? -1 : zip_file_add(za, e.name, data, ZIP_FL_ENC_UTF_8);
    if (at < 0) {
      if (data != nullptr) zip_source_free(data);
      message = platform::fillIn(platform::translate("Charts", "アーカイブに追加できません: %1"),
                                 {zip_strerror(za)});
      zip_discard(za);
      return false;
    }
    const auto index = static_cast<zip_uint64_t>(at);
    if (zip_set_file_compression(za, index, e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_mtime(za, index, kFixedDate, 0) != 0) {
      message = platform::fillIn(platform::translate("Charts", "アーカイブに追加できません: %1"),
                                 {zip_strerror(za)});
      zip_discard(za);
      return false;
    }
  }
  if (zip_close(za) != 0) {
    message = platform::fillIn(platform::translate("Charts", "アーカイブを書き込めません: %1"),
                               {zip_strerror(za)});
    zip_discard(za);
    return false;
  }

  zip_stat_t st;
  if (zip_source_stat(source.get(), &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
      zip_source_open(source.get()) != 0) {
    message = platform::translate("Charts", "書いたアーカイブを読み戻せません");
    return false;
  }
  archive.resize(static_cast<size_t>(st.size));
  const zip_int64_t n = zip_source_read(source.get(), archive.data(), st.size);
  zip_source_close(source.get());
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
    message = platform::translate("Charts", "書いたアーカイブを読み戻せません");
    return false;
  }
  return true;
}

}  // namespace kov::charts
