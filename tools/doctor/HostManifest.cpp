/*
 * Judges a manifest in a fixed order: JSON object, host name, type, program path, then the list of
 * allowed extensions. The first failure fills problem and ends the reading, so a report names one
 * cause at a time. The program is resolved before the list is judged, so it is known even when the
 * extension is not allowed.
 */
#include "tools/doctor/HostManifest.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include "host/TextUtf8.h"
#include "tools/doctor/FileFacts.h"

namespace doctor {
namespace {

using Json = nlohmann::json;

bool IsAbsolute(const std::wstring& path) {
  // "C:\a" and "C:/a" pass, "C:a" does not, because it depends on the drive's current folder. The
  // next test takes network paths, which start with two separators.
  if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
  return path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
}

// By default dump throws on invalid UTF-8; the replace handler substitutes such bytes, so quoting
// a value cannot end the run.
std::string Quoted(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string AllowedEntryFor(HostManifestKind kind, const std::string& extensionId) {
  return kind == HostManifestKind::kChromium ? "chrome-extension://" + extensionId + "/" : extensionId;
}

HostManifestReading ReadHostManifest(const std::string& text, HostManifestKind kind,
                                     const std::wstring& folder, const std::string& host,
                                     const std::string& extensionId) {
  HostManifestReading reading;
  // The false turns exceptions off: malformed text yields a discarded value, which the next test
  // catches.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    reading.problem = "is not a JSON object";
    return reading;
  }
  const auto name = json.find("name");
  // The order of the tests matters: the end iterator must not be dereferenced, and get throws on a
  // value that is not a string.
  if (name == json.end() || !name->is_string() || name->get<std::string>() != host) {
    reading.problem = "names the host " + (name == json.end() ? std::string("nowhere") : Quoted(*name)) +
                      ", not \"" + host + "\"";
    return reading;
  }
  const auto type = json.find("type");
  if (type == json.end() || !type->is_string() || type->get<std::string>() != "stdio") {
    reading.problem = "has the type " + (type == json.end() ? std::string("nowhere") : Quoted(*type)) +
                      ", not \"stdio\"";
    return reading;
  }
  const auto path = json.find("path");
  if (path == json.end() || !path->is_string() || path->get<std::string>().empty()) {
    reading.problem = "names no program (path)";
    return reading;
  }
  std::wstring program = host::Utf8ToWide(path->get<std::string>());
  for (wchar_t& c : program)
    if (c == L'/') c = L'\\';
  // Made full, so that the report names the file a browser would start.
  reading.program = FullPathOf(IsAbsolute(program) ? program : folder + L"\\" + program);

  const char* listName = kind == HostManifestKind::kChromium ? "allowed_origins" : "allowed_extensions";
  // Entries are compared whole, so an origin without its final slash does not count as allowed.
  const std::string wanted = AllowedEntryFor(kind, extensionId);
  const auto list = json.find(listName);
  bool allowed = false;
  if (list != json.end() && list->is_array())
    for (const Json& entry : *list) allowed = allowed || (entry.is_string() && entry.get<std::string>() == wanted);
  if (!allowed)
    reading.problem = std::string("does not allow the npVistrel extension: its ") + listName + " (" +
                      (list == json.end() ? std::string("missing") : Quoted(*list)) + ") lacks \"" + wanted + "\"";
  return reading;
}

}  // namespace doctor
