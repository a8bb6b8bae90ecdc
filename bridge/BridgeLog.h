// The bridge's own log: one UTF-8 file a day, bridge-YYYYMMDD.log, in the
// folder of the operation log (%USERPROFILE%\npVistrelLog), one line per
// message with the local time, process and thread. Any thread may write.
#pragma once

#include <mutex>
#include <string>

namespace bridge {

class BridgeLog {
 public:
  // The folder of the operation log, made when missing.
  static std::wstring DefaultFolder();

  explicit BridgeLog(std::wstring folder);
  void Write(const std::string& utf8);
  const std::wstring& Folder() const { return folder_; }

 private:
  std::wstring folder_;
  std::mutex mutex_;
};

}  // namespace bridge
