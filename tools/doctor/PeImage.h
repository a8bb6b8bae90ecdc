// The parts of a Windows executable file (PE) the doctor compares: the names
// it imports from each DLL, the names it exports and whether it carries an
// Authenticode certificate. Read from the file's bytes, without loading it:
// a DLL that does not match its importer can still be looked at.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace doctor {

struct PeImage {
  // Imported names by DLL name (lower case, "scribe.dll"); an import by
  // ordinal is "#<ordinal>".
  std::map<std::string, std::vector<std::string>> imports;
  std::set<std::string> exports;
  bool hasCertificate = false;  // the security directory is not empty
};

// false with the reason in `error` when the file cannot be read or is not a
// PE image (or is damaged where the tables lie).
bool ReadPeImage(const std::wstring& path, PeImage* image, std::string* error);

// The names `importer` takes from `dllName` (any case); empty when none.
std::vector<std::string> ImportsFrom(const PeImage& importer, const std::string& dllName);

// The names `importer` takes from `dllName` that `exporter` does not export,
// in the importer's order.
std::vector<std::string> MissingExports(const PeImage& importer, const std::string& dllName,
                                        const PeImage& exporter);

}  // namespace doctor
