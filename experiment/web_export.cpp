/*
 * Exports a study as a folder a browser can run, and builds the study's JSON. ExportWebStudy reads
 * the list in files.txt and checks the picture names and the submit address before it touches the
 * folder. It then prepares the folder and copies each listed file, rewriting the origin mark in
 * index.html. After those come the pictures under stimuli/, and study.js is written last.
 * WebStudyJson and ExportWebStudy each call PictureNames on the same stimuli, so the picture paths
 * in the JSON match the copied files. Each refusal is thrown as a KitError through Refuse.
 */
#include "experiment/web_export.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "experiment/response_time_log.h"
#include "toolkit/errors.h"
#include "toolkit/integer_text.h"
#include "toolkit/line_ends.h"
#include "toolkit/shift_jis.h"
#include "toolkit/text_file.h"

namespace kit::experiment {

namespace {

namespace fs = std::filesystem;

// The files the browser's files list, the list itself, and pictures: none is
// near these sizes.
constexpr std::size_t MaxListSize = 64 * 1024;
// 256 << 20 is 268435456 bytes, the limit on each file Read takes in, whether a browser file or a
// picture.
constexpr std::size_t MaxCopiedFileSize = std::size_t{256} << 20;

constexpr std::string_view StimulusFolder = "stimuli";
constexpr std::string_view SubmitOriginMark = "@SUBMIT_ORIGIN@";

// The note is attached only when it is non-empty.
[[noreturn]] void Refuse(std::string message, std::string note = {}) {
  toolkit::KitError error(std::move(message));
  if (!note.empty()) error.SetNote(std::move(note));
  throw error;
}

std::string Read(const std::string& path, const char* role) {
  return toolkit::TextInput(toolkit::FileSpec::Named(path).As(role)).ReadAll(MaxCopiedFileSize);
}

void Write(const std::string& path, std::string_view bytes) {
  toolkit::TextOutput out(toolkit::FileSpec::Named(path).As("file of the web experiment"), nullptr);
  out.Write(bytes);
  out.Close();
}

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }

// Where each picture goes inside the folder, by its path on the disk.
std::map<std::string, std::string> PictureNames(const StimulusSet& stimuli) {
  std::map<std::string, std::string> names;  // source -> name inside
  std::map<std::string, std::string> sources;  // name inside -> source
  for (int s = 1; s <= stimuli.Count; ++s) {
    const std::string& source = stimuli.Images(s);
    // Stimuli without a picture are skipped, and a source already seen is copied once even if
    // several stimuli share it.
    if (source.empty() || names.contains(source)) continue;
    // Only the base name is kept, so "a/cat.png" and "b/cat.png" both become "stimuli/cat.png",
    // and the second one is refused below.
    const std::string inside = std::string(StimulusFolder) + "/" + BaseName(source);
    if (const auto other = sources.find(inside); other != sources.end())
      Refuse("two pictures have the same name \"" + BaseName(source) + "\": \"" + other->second + "\" and \"" + source +
                 "\"",
             "each picture is copied under its own name; rename one of them");
    names[source] = inside;
    sources[inside] = source;
  }
  return names;
}

std::string Bool(bool value) { return value ? "true" : "false"; }

// FNV-1a, 64 bits: an id that changes with the study's text.
std::string Fingerprint(std::string_view text) {
  // These are the FNV-1a 64-bit offset basis and prime: each byte is XORed in, then the hash is
  // multiplied.
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  static constexpr char Hex[] = "0123456789abcdef";
  std::string id(16, '0');
  // Digits are written from the right, one nibble at a time, so the id is the hash in zero-padded
  // hex: a hash of 0x1f gives "000000000000001f".
  for (int i = 15; i >= 0; --i, hash >>= 4) id[static_cast<std::size_t>(i)] = Hex[hash & 0xF];
  return id;
}

std::string StudyBody(const WebStudy& study, const std::map<std::string, std::string>& pictures) {
  const StimulusSet& stimuli = *study.stimuli;
  const Session& session = *study.session;
  std::string json = "\"stimuli\": [";
  for (int s = 1; s <= stimuli.Count; ++s) {
    const std::string& image = stimuli.Images(s);
    // Only the labels are converted from Shift-JIS; the other texts go in as they are. pictures.at
    // cannot miss here, because every non-empty image was put in the map by PictureNames.
    json += std::string(s == 1 ? "" : ",") + "\n    {\"label\": " + JsonString(toolkit::FromShiftJis(stimuli.Names(s))) +
            ", \"picture\": " + (image.empty() ? std::string("null") : JsonString(pictures.at(image))) + "}";
  }
  json += "\n  ],\n";
  json += "  \"instructions\": " + JsonString(session.instructions) + ",\n";
  json += "  \"practice\": " + toolkit::IntegerText(session.practice) + ",\n";
  json += "  \"progress\": " + Bool(session.progress) + ",\n";
  json += "  \"intervalMs\": " + toolkit::IntegerText(session.intervalMs) + ",\n";
  json += "  \"fixation\": " + Bool(session.fixation) + ",\n";
  json += "  \"fullscreen\": " + Bool(session.fullscreen) + ",\n";
  // Any language but English is written as "ja".
  json += std::string("  \"lang\": ") + (session.lang == Language::English ? "\"en\"" : "\"ja\"") + ",\n";
  const SessionTexts& t = session.texts;
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &t.title},         {"name_prompt", &t.namePrompt},      {"name_label", &t.nameLabel},
      {"start", &t.start},         {"announce", &t.announce},           {"practice_mark", &t.practiceMark},
      {"left_button", &t.leftButton}, {"right_button", &t.rightButton}, {"next", &t.next},
      {"thanks", &t.thanks},
  };
  json += "  \"texts\": {";
  // This compares pointers. Only the first entry shares texts[0]'s pointer, so it is the only one
  // without a leading comma.
  for (const auto& [key, text] : texts)
    json += std::string(key == texts[0].first ? "" : ",") + "\n    \"" + key + "\": " + JsonString(*text);
  json += "\n  },\n";
  json += "  \"submitUrl\": " + (session.submitUrl.empty() ? std::string("null") : JsonString(session.submitUrl)) + ",\n";
  json += "  \"columns\": [";
  std::string_view header = ResponseTimeLogHeader();
  // The log header is split at its commas, so "a,b,c" gives ["a", "b", "c"]. A trailing comma
  // leaves an empty rest, which ends the loop without an empty column.
  for (bool first = true; !header.empty(); first = false) {
    const std::size_t comma = header.find(',');
    json += std::string(first ? "" : ", ") + JsonString(header.substr(0, comma));
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
  }
  json += "]";
  return json;
}

// An earlier export: the two files every export has.
bool HoldsAnExport(const fs::path& folder) {
  std::error_code error;
  // With the error_code overload, a failed check reads as false instead of throwing.
  return fs::is_regular_file(folder / "index.html", error) && fs::is_regular_file(folder / "wendro-web.js", error);
}

void PrepareFolder(const std::string& folder) {
  std::error_code error;
  const fs::path path(folder);
  if (fs::exists(path, error)) {
    if (!fs::is_directory(path, error)) Refuse("\"" + folder + "\" is not a folder", "name a new or empty folder for the web experiment");
    // A folder that cannot be read as empty and lacks index.html and wendro-web.js is refused. An
    // earlier export passes, and its files are overwritten later.
    if (!fs::is_empty(path, error) && !HoldsAnExport(path))
      Refuse("the folder \"" + folder + "\" holds other files", "name a new or empty folder, or one that holds an earlier web export");
    return;
  }
  // Missing parent folders are made as well.
  fs::create_directories(path, error);
  if (error) Refuse("the folder \"" + folder + "\" cannot be made: " + error.message());
}

// Listed names may include subfolders, and pictures go under stimuli/, so each target's parent is
// made before writing.
void MakeFolderFor(const fs::path& file) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) Refuse("the folder \"" + file.parent_path().string() + "\" cannot be made: " + error.message());
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u00";
      out += Hex[byte >> 4];
      out += Hex[byte & 0xF];
    } else if (c == '<' && i + 1 < utf8.size() && utf8[i + 1] == '/') {
      out += "<\\/";
      ++i;
    } else if (byte == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 || static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string WebOrigin(std::string_view url) {
  std::string_view rest;
  std::string scheme;
  for (std::string_view s : {"https://", "http://"}) {
    if (url.size() > s.size() && url.substr(0, s.size()) == s) {
      scheme = std::string(s);
      rest = url.substr(s.size());
      break;
    }
  }
  if (scheme.empty()) return {};
  // The host runs to the first '/', '?' or '#'. A port stays in it, but an '@' or any other
  // character outside the allowed set makes the result empty.
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty()) return {};
  for (char c : host) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '-' || c == ':' || c == '[' || c == ']';
    if (!allowed) return {};
  }
  return scheme + std::string(host);
}

std::string WebStudyJson(const WebStudy& study) {
  const std::string body = StudyBody(study, PictureNames(*study.stimuli));
  // The id hashes the body alone, so it changes with any stimulus, setting or text but not with
  // the format number.
  return "{\n  \"format\": 1,\n  \"id\": \"" + Fingerprint(body) + "\",\n  " + body + "\n}";
}

WebExportResult ExportWebStudy(const WebStudy& study, const std::string& webFiles, const std::string& folder) {
  const std::string listPath = (fs::path(webFiles) / "files.txt").string();
  struct stat info {};
  // files.txt is checked first; without it nothing is read or written.
  if (stat(listPath.c_str(), &info) != 0)
    Refuse("the browser session's files are not installed: \"" + listPath + "\" is missing",
           "the kit was built without them (Node.js and web/node_modules are needed to build them)");
  std::vector<std::string> files;
  toolkit::ForEachWrittenLine(toolkit::TextInput(toolkit::FileSpec::Named(listPath).As("list of the browser session's files"))
                                  .ReadAll(MaxListSize),
                              [&](int, std::string_view line) {
                                // Blank lines in the list are skipped.
                                if (!line.empty()) files.emplace_back(line);
                              });
  // A picture-name clash or a bad submit address is refused before PrepareFolder, so these
  // failures leave the disk untouched.
  const std::map<std::string, std::string> pictures = PictureNames(*study.stimuli);
  const std::string& submitUrl = study.session->submitUrl;
  if (!submitUrl.empty() && WebOrigin(submitUrl).empty())
    Refuse("submit_url is not an http or https address: \"" + submitUrl + "\"");
  PrepareFolder(folder);

  WebExportResult result;
  const fs::path out(folder);
  for (const std::string& name : files) {
    const fs::path target = out / name;
    // An existing timeline.js is neither read nor overwritten; keptTimeline reports that to the
    // caller.
    if (name == "timeline.js" && fs::exists(target)) {
      result.keptTimeline = true;
      continue;
    }
    std::string bytes = Read((fs::path(webFiles) / name).string(), "file of the browser session");
    if (name == "index.html") {
      const std::size_t mark = bytes.find(SubmitOriginMark);
      if (mark == std::string::npos) Refuse("the browser session's index.html has no place for the submit address");
      // Only the first mark is replaced. It becomes " " plus the origin, or nothing when there is
      // no submit address.
      const std::string origin = submitUrl.empty() ? std::string() : " " + WebOrigin(submitUrl);
      bytes.replace(mark, SubmitOriginMark.size(), origin);
    }
    MakeFolderFor(target);
    Write(target.string(), bytes);
  }
  // Pictures are copied in the order of their source paths, the map's key order.
  for (const auto& [source, inside] : pictures) {
    const fs::path target = out / inside;
    MakeFolderFor(target);
    Write(target.string(), Read(source, "picture"));
  }
  // study.js is written after every other file.
  Write((out / "study.js").string(), "window.wendroStudy = " + WebStudyJson(study) + ";\n");
  return result;
}

}  // namespace kit::experiment
