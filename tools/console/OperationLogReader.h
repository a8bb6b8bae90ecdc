// Reads the plug-in's operation log: one UTF-8 file a day (YYYYMMDD.log) in
// one folder, lines ending in CR LF. The newest lines are those at the end
// of the newest file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace console {

// %USERPROFILE%\npVistrelLog, or npVistrelLog under the temporary folder
// when there is no USERPROFILE, as the plug-in places it.
std::wstring DefaultLogFolder();

class OperationLogReader {
 public:
  explicit OperationLogReader(std::wstring folder) : folder_(std::move(folder)) {}

  const std::wstring& Folder() const { return folder_; }

  // The last `count` lines over all files, oldest first.
  std::vector<std::string> NewestLines(size_t count) const;

  // Remembers how far every file reaches now...
  void MarkEnd();
  // ...and gives the whole lines written after that mark, oldest first: the
  // ends of the files that were there and the files that came since.
  std::vector<std::string> LinesSinceMark() const;

 private:
  std::vector<std::wstring> LogFiles() const;  // file names, oldest first

  std::wstring folder_;
  std::map<std::wstring, uint64_t> marks_;  // file name → size at the mark
};

}  // namespace console
