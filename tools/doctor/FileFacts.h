// Small facts about files and the running system that several groups of
// checks ask for, read with Win32 calls.
#pragma once

#include <cstdint>
#include <string>

#include "host/ProgramPlace.h"

namespace doctor {

bool IsFile(const std::wstring& path);
bool IsFolder(const std::wstring& path);
// The path made full (GetFullPathNameW); the path itself when it can not be.
std::wstring FullPathOf(const std::wstring& path);
// The folder part of a path, without the trailing separator.
std::wstring FolderOf(const std::wstring& path);
// -1 when the file cannot be looked at.
int64_t FileSizeOf(const std::wstring& path);

// The fixed file version of a version resource, "3.0.47.0"; "" without one.
std::string FileVersionOf(const std::wstring& path);

// The folder of this program, without the trailing separator.
std::wstring ProgramFolder();
using host::EnvironmentValue;  // "" when the variable is not set

// The system's text for an error code, without the line break it ends in.
std::string ErrorText(unsigned long code);

// UTF-8 of a path or registry text, for the findings.
std::string Utf8(const std::wstring& text);

}  // namespace doctor
