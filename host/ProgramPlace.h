// What the programs on the host (the console, the bridge) ask of their own
// process: the command line, the folder they were started from, the
// environment (read from the process, not the C runtime's copy).
#pragma once

#include <string>
#include <vector>

namespace host {

// The command line's arguments without the program's own name.
std::vector<std::wstring> ProgramArguments();
// The program's folder, with its trailing separator.
std::wstring ProgramFolder();
// "" when the variable is not set.
std::wstring EnvironmentValue(const wchar_t* name);
// One argument for a command line, quoted (where it needs quotes) so that
// the C runtime's parser and CommandLineToArgvW read it back as it is.
std::wstring QuotedArgument(const std::wstring& argument);

}  // namespace host
