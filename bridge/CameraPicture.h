// The size of the camera's picture as far as the page's own calls have told
// it, so that the live video is never sent larger than the camera sees: the
// resolution a page set and the plug-in accepted, else the largest one the
// camera offered when the page asked for the list. The bridge asks the
// camera nothing itself: the plug-in's log stays the page's own.
#pragma once

#include <string>
#include <vector>

#include "bridge/Protocol.h"

namespace bridge {

struct PictureSize {
  int width = 0;
  int height = 0;
};

class CameraPicture {
 public:
  // A call the plug-in answered with `result`.
  void Observe(const std::string& method, const std::vector<Value>& args, const Value& result);
  // The most a frame needs; 0 by 0 while nothing is known.
  PictureSize Most() const { return set_.width > 0 ? set_ : offered_; }

 private:
  PictureSize set_;
  PictureSize offered_;
};

// `size` made to fit within `most` with its shape kept, never larger than
// it was; `size` itself where `most` is 0 by 0.
PictureSize FitWithin(PictureSize size, PictureSize most);

}  // namespace bridge
