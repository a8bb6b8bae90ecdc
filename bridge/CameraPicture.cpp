#include "bridge/CameraPicture.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace bridge {
namespace {

constexpr int kLargestSide = 65535;

// A side as the plug-in takes it: a text of digits (it refuses numbers).
bool Side(const Value& value, int* side) {
  if (value.kind != ValueKind::String || value.text.empty() || value.text.size() > 5 ||
      !std::all_of(value.text.begin(), value.text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int number = std::stoi(value.text);
  if (number < 1 || number > kLargestSide) return false;
  *side = number;
  return true;
}

// The largest entry, by area, of a list such as {"Resolution":["640*480"]}.
PictureSize LargestOffered(const std::string& list) {
  PictureSize largest;
  const nlohmann::json parsed = nlohmann::json::parse(list, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("Resolution") || !parsed["Resolution"].is_array()) return largest;
  for (const nlohmann::json& entry : parsed["Resolution"]) {
    if (!entry.is_string()) continue;
    const std::string text = entry.get<std::string>();
    const size_t star = text.find('*');
    if (star == std::string::npos) continue;
    int width = 0, height = 0;
    if (!Side(Value::String(text.substr(0, star)), &width) || !Side(Value::String(text.substr(star + 1)), &height))
      continue;
    if (static_cast<long long>(width) * height > static_cast<long long>(largest.width) * largest.height)
      largest = {width, height};
  }
  return largest;
}

}  // namespace

void CameraPicture::Observe(const std::string& method, const std::vector<Value>& args, const Value& result) {
  if (method == "SetResolution") {
    // 0 is the plug-in's success; the device index comes first.
    PictureSize size;
    if (result.kind == ValueKind::Int32 && result.int32 == 0 && args.size() >= 3 && Side(args[1], &size.width) &&
        Side(args[2], &size.height))
      set_ = size;
  } else if (method == "GetResolution" && result.kind == ValueKind::String) {
    const PictureSize largest = LargestOffered(result.text);
    if (largest.width > 0) offered_ = largest;
  }
}

PictureSize FitWithin(PictureSize size, PictureSize most) {
  if (most.width <= 0 || most.height <= 0 || (size.width <= most.width && size.height <= most.height)) return size;
  const double scale = std::min(static_cast<double>(most.width) / size.width,
                                static_cast<double>(most.height) / size.height);
  return {std::max(1, static_cast<int>(std::lround(size.width * scale))),
          std::max(1, static_cast<int>(std::lround(size.height * scale)))};
}

}  // namespace bridge
