// The process environment as the plug-in reads it (internal: not part of the
// exported class). Values come from the process itself, not from the C
// runtime's copy, in the active ANSI code page.
#pragma once

#include <string>

// An environment variable's value; empty when it is not set.
std::string ReadEnvironmentAnsi(const char* name);

// The system's temporary folder (GetTempPathA) without its trailing
// separator; empty when it cannot be had.
std::string SystemTemporaryFolderAnsi();
