// File extensions, file-type codes and folder creation, each for 8-bit and
// wide names. The two widths share one template; only the platform calls of
// CheckPath differ.
#include "util/CStringAndFilePro.h"

#include <windows.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <string>

namespace {

// Takes the lower-cased extension from a name, maps it to a numeric code through a fixed table,
// and makes sure that the folder a path points into exists. The type check works on the result of
// the extraction, so both agree on what counts as an extension. The folder check asks first
// whether there is anything to do and creates folders only when there is. Nothing is kept between
// calls.
constexpr size_t kMaxExtensionLength = 15;

template <typename Char>
size_t TextLength(const Char* text) {
  size_t length = 0;
  while (text[length] != 0) {
    ++length;
  }
  return length;
}

// The text after the last dot counts, so "Archive.TAR.GZ" gives "gz". The output needs room for 16
// characters: the longest accepted extension and its terminator. A longer extension returns 3
// before anything is written.
template <typename Char>
int TakeExtension(const Char* name, Char* output) {
  const Char* dot = nullptr;
  for (const Char* p = name; *p != 0; ++p) {
    if (*p == Char('.')) {
      dot = p;
    }
  }
  // Without a dot this points at the name's terminator, so the extension is empty and the call
  // still succeeds.
  const Char* extension = dot != nullptr ? dot + 1 : name + TextLength(name);
  const size_t length = TextLength(extension);
  if (length > kMaxExtensionLength) {
    return 3;
  }
  for (size_t i = 0; i < length; ++i) {
    const Char c = extension[i];
    output[i] = (c >= Char('A') && c <= Char('Z')) ? Char(c - Char('A') + Char('a')) : c;
  }
  output[length] = 0;
  return 0;
}

struct FileType {
  const char* extension;
  int code;
};

// Entries must be lower case, because the lookup compares them exactly with text that is already
// lower-cased.
constexpr FileType kFileTypes[] = {
    {"jpg", 0},  {"jpeg", 0}, {"bmp", 1},  {"png", 2},   {"gif", 3},  {"tga", 4},
    {"ras", 5},  {"pcx", 6},  {"tif", 7},  {"tiff", 7},  {"pdf", 8},  {"asf", 9},
    {"avi", 10}, {"mp4", 11}, {"wmv", 12}, {"txt", 13},  {"doc", 14}, {"docx", 14},
    {"xls", 15}, {"xlsx", 15}, {"rar", 16}, {"zip", 16}, {"exe", 17},
};

template <typename Char>
bool SameText(const Char* text, const char* ascii) {
  size_t i = 0;
  for (; text[i] != 0 && ascii[i] != 0; ++i) {
    if (text[i] != Char(static_cast<unsigned char>(ascii[i]))) {
      return false;
    }
  }
  // Both texts must end together, otherwise "tif" would match "tiff".
  return text[i] == 0 && ascii[i] == 0;
}

// Gives -1 for an empty or overlong extension and -2 for one that is not in the table.
template <typename Char>
int FileTypeOf(const Char* name) {
  Char extension[kMaxExtensionLength + 1] = {};
  TakeExtension(name, extension);  // too long leaves it empty
  if (extension[0] == 0) {
    return -1;
  }
  for (const FileType& type : kFileTypes) {
    if (SameText(extension, type.extension)) {
      return type.code;
    }
  }
  return -2;
}

bool IsDirectory(const char* path) { return PathIsDirectoryA(path) != FALSE; }
bool IsDirectory(const wchar_t* path) { return PathIsDirectoryW(path) != FALSE; }
bool Exists(const char* path) { return PathFileExistsA(path) != FALSE; }
bool Exists(const wchar_t* path) { return PathFileExistsW(path) != FALSE; }
// Creates missing parent folders too, and returns an error code in which zero means success,
// unlike the BOOL results above.
int CreateFolder(const char* path) { return SHCreateDirectoryExA(nullptr, path, nullptr); }
int CreateFolder(const wchar_t* path) { return SHCreateDirectoryExW(nullptr, path, nullptr); }

// A path that is not an existing directory is cut at its last separator: "C:/data/out/a.txt" asks
// for "C:\data\out". A new folder is therefore created itself only if its path ends in a
// separator.
template <typename Char>
bool EnsureFolder(const Char* path) {
  if (IsDirectory(path)) {
    return true;
  }
  std::basic_string<Char> folder(path);
  for (Char& c : folder) {
    if (c == Char('/')) {
      c = Char('\\');
    }
  }
  const size_t lastSeparator = folder.rfind(Char('\\'));
  if (lastSeparator == std::basic_string<Char>::npos) {
    return false;
  }
  folder.resize(lastSeparator);
  if (Exists(folder.c_str())) {
    return true;
  }
  const int result = CreateFolder(folder.c_str());
  // The folder may have appeared since the check above, which is as good as having created it.
  return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS;
}

// The folder text is a copy; its allocation is the only thing that can throw.
template <typename Char>
bool EnsureFolderNoThrow(const Char* path) {
  try {
    return EnsureFolder(path);
  } catch (...) {
    return false;
  }
}

}  // namespace

int CStringAndFilePro::GetFileExtensionName(const char* const name, char* const output) {
  return TakeExtension(name, output);
}

int CStringAndFilePro::GetFileExtensionName(const wchar_t* const name, wchar_t* const output) {
  return TakeExtension(name, output);
}

int CStringAndFilePro::CheckFileType(const char* const name) { return FileTypeOf(name); }

int CStringAndFilePro::CheckFileType(const wchar_t* const name) { return FileTypeOf(name); }

bool CStringAndFilePro::CheckPath(const char* const path) { return EnsureFolderNoThrow(path); }

bool CStringAndFilePro::CheckPath(const wchar_t* const path) { return EnsureFolderNoThrow(path); }
