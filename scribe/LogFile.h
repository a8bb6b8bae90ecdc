// Appending one line to a log file.
#pragma once

#include <string>

namespace scribe {

// Appends bytes to folder\fileName with one write, making the folder again
// once when it has gone; false when the line could not be written.
bool AppendToLogFile(const std::wstring& folder, const std::wstring& fileName,
                     const std::string& bytes);

}  // namespace scribe
