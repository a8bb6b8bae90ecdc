// The page functions through which the plug-in raises its events, and the
// calls of them that have not been reported yet, in the order they came.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/Page.h"
#include "tools/console/ScriptValue.h"

namespace console {

// CatchInitFinishedMessage, CatchGetFaceImage, CatchButtonMessage and
// CatchLivingRecognizeResult.
const std::vector<std::string>& PageEventNames();

// "CatchButtonMessage(3)": the call with its arguments formatted as values.
std::string FormatEventCall(const std::string& function, const std::vector<ScriptValue>& args);

class PageEvents {
 public:
  // Defines every event function on the page.
  void DefineOn(host::Page& page);
  // The calls recorded since the last time, formatted, oldest first.
  std::vector<std::string> TakeNew(const host::Page& page);

 private:
  std::map<std::string, size_t> reported_;  // calls reported so far, by function
};

}  // namespace console
