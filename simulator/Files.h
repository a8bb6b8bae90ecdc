// The simulator's files: checking where one is to go, writing and reading
// whole files, with the error codes of SimulatorControl.h.
#pragma once

#include <cstddef>
#include <string>

// From the last dot after the last separator, dot included; empty if none.
std::wstring ExtensionOf(const wchar_t* path);
bool IsFile(const wchar_t* path);
// The path made absolute (against the current folder), or as given when
// that fails.
std::wstring FullPath(const wchar_t* path);

// Whether a file can go to path: 0, kQelSimNoPath (null or empty) or
// kQelSimFolderMissing (its folder is not an existing folder).
int CheckOutputPath(const wchar_t* path);
// Writes bytes to path, replacing any file there: 0, or the codes of
// CheckOutputPath, or kQelSimFileNotWritten (no partial file is left).
int WriteWholeFile(const wchar_t* path, const std::string& bytes);
// The whole file: 0, kQelSimNoPath, kQelSimFileMissing, or
// kQelSimFileTooLarge beyond maxBytes.
int ReadWholeFile(const wchar_t* path, std::size_t maxBytes, std::string* bytes);
