// A native messaging host manifest as a browser reads it before it starts
// the host: JSON naming the host, how it is spoken to, the program and the
// extensions that may start it. Pure: judged from its text.
#pragma once

#include <string>

namespace doctor {

// Chrome, Edge and Chromium list the allowed extensions as origins
// (allowed_origins), Firefox by their ids (allowed_extensions).
enum class HostManifestKind { kChromium, kFirefox };

struct HostManifestReading {
  std::string problem;  // "" when a browser would start the program
  std::wstring program; // the program its path names, made full ("" without one)
};

// text: the file's bytes; folder: the manifest's folder, from which a
// relative path is taken (as the browsers on Windows take it). The host
// must be named host and allow extensionId.
HostManifestReading ReadHostManifest(const std::string& text, HostManifestKind kind,
                                     const std::wstring& folder, const std::string& host,
                                     const std::string& extensionId);

// What the allowed list must hold for the extension: its origin
// ("chrome-extension://<id>/") for the Chromium kind, its id for Firefox.
std::string AllowedEntryFor(HostManifestKind kind, const std::string& extensionId);

}  // namespace doctor
