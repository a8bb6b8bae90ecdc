#include "bridge/CallLimits.h"

#include <algorithm>

namespace bridge {
namespace {

constexpr int32_t kLongestLivenessTimeoutMs = 60000;

}  // namespace

uint32_t CallLimitMs(const Request& request, uint32_t baseMs) {
  if (request.kind == RequestKind::Call && request.member == "StartLivingRecognize" && request.args.size() >= 3) {
    const Value& timeout = request.args[2];
    const double asked = timeout.kind == ValueKind::Int32    ? timeout.int32
                         : timeout.kind == ValueKind::Double ? timeout.number
                                                             : 0;
    return baseMs + static_cast<uint32_t>(std::clamp(asked, 0.0, static_cast<double>(kLongestLivenessTimeoutMs)));
  }
  return baseMs;
}

std::string DescribeRequest(const Request& request, const std::string& instance) {
  const std::string of = " of instance " + instance;
  switch (request.kind) {
    case RequestKind::Hello: return "the hello" + of;
    case RequestKind::Call: return Shortened(request.member) + of;
    case RequestKind::CallDefault: return "the call of the object" + of;
    case RequestKind::Get: return "reading " + Shortened(request.member) + of;
    case RequestKind::Set: return "setting " + Shortened(request.member) + of;
    case RequestKind::Watch: return "watch" + of;
    case RequestKind::Simulate: return "simulate" + of;
    case RequestKind::Drawn: return "drawn" + of;
  }
  return "a request" + of;
}

}  // namespace bridge
