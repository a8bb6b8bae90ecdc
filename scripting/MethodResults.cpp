/*
 * Holds the expected answers of the device methods as plain data and parses a row's code list into
 * numbers. The letters and the codes of a row belong together: CaptureImage is "DP", so its list
 * has -4 for the digits and -7 for the path. Rows that give a text have an empty list, because
 * their refusals arrive as an empty text.
 */
#include "scripting/MethodResults.h"

#include <cstdlib>

namespace {

// These short names keep each row of the table on a single line, which the script reading it
// relies on.
constexpr PageValue kCode = PageValue::kCode;
constexpr PageValue kText = PageValue::kText;
constexpr PageValue kUndefined = PageValue::kUndefined;
constexpr SdkNumbers kNoSdk = SdkNumbers::kNone;
constexpr SdkNumbers kSdkCode = SdkNumbers::kErrorCode;
constexpr SdkNumbers kSdkValue = SdkNumbers::kValue;
// The -4 for a wrong count is recorded here and not in the codes: GetDeviceCount lists only "-6",
// yet gives -4 when called with an argument.
constexpr WrongCount kFour = WrongCount::kMinusFour;

}  // namespace

// One row a line (tests/types/check-results.mjs reads them so). -4: a D
// argument that is not digits; -6: the site lock refused the page; -7: it
// refused a path; -5 and 100: InitDevice's own; -1: a failed face
// comparison.
const MethodResults DeviceMethodResults[kMethodResultsCount] = {
    {"InitDevice", "", kCode, "0 -5 -6 100", kNoSdk, WrongCount::kMinusFourUnlogged},
    {"StartDevice", "D", kCode, "0 -4 -6", kSdkCode, kFour},
    {"StopDevice", "D", kCode, "0 -4 -6", kSdkCode, kFour},
    {"ReleaseDevice", "", kUndefined, "", kNoSdk, kFour},
    {"GetDeviceCount", "", kCode, "-6", kSdkValue, kFour},
    {"GetVersion", "", kText, "", kNoSdk, kFour},
    {"SetResolution", "DDD", kCode, "0 -4 -6", kSdkCode, kFour},
    {"GetResolution", "D", kText, "", kNoSdk, kFour},
    {"SetDeviceAngle", "DD", kCode, "0 -4 -6", kSdkCode, kFour},
    {"SetCutPageType", "DD", kCode, "0 -4 -6", kSdkCode, kFour},
    {"SetColorMode", "DD", kCode, "0 -4 -6", kSdkCode, kFour},
    {"SetImagePara", "DDD", kCode, "0 -4 -6", kSdkCode, kFour},
    {"SetDevicePara", "DDD", kCode, "0 -4 -6", kSdkCode, kFour},
    {"CaptureImage", "DP", kCode, "0 -4 -6 -7", kSdkCode, kFour},
    {"StartRecordingVideo", "DP", kCode, "0 -4 -6 -7", kSdkCode, kFour},
    {"StopRecordingVideo", "D", kCode, "0 -4 -6", kSdkCode, kFour},
    {"MakeMultiPageFile", "PDD", kCode, "0 -4 -6 -7", kSdkCode, kFour},
    {"Merge2Images", "PPPD", kCode, "0 -4 -6 -7", kSdkCode, kFour},
    {"ReadIDCard", "P", kText, "", kNoSdk, kFour},
    {"EncodeBase64", "P", kText, "", kNoSdk, kFour},
    {"FaceVertify", "PP", kCode, "-1 -6 -7", kSdkValue, kFour},
    {"RecognizeBarcode", "P", kText, "", kNoSdk, kFour},
    {"GetDeviceDetails", "", kText, "", kNoSdk, kFour},
    {"StartLivingRecognize", "DDD", kCode, "0 -4 -6", kSdkCode, kFour},
    {"InitFingerRecognizer", "", kCode, "0 -6", kSdkCode, kFour},
    {"ReleaseFingerRecognizer", "", kUndefined, "", kNoSdk, WrongCount::kLoggedAndRun},
    {"CaptureFinger", "P", kCode, "0 -6 -7", kSdkCode, kFour},
    {"MatchFinger", "PP", kCode, "0 -6 -7", kSdkCode, kFour},
};

// Reads one number per round until strtol finds none. For "0 -4 -6" the first round gives 0 and
// stops before " -4 -6"; the next skips the space and gives -4, then -6 follows. An empty list
// gives an empty vector. Text that is not a number ends the parsing there, and codes must not be
// null.
std::vector<int> CodesOf(const MethodResults& row) {
  std::vector<int> codes;
  const char* next = row.codes;
  for (;;) {
    char* end = nullptr;
    const long code = std::strtol(next, &end, 10);
    // strtol leaves end at the start when it converted nothing, which tells the end of the list
    // from a real 0.
    if (end == next) return codes;
    codes.push_back(static_cast<int>(code));
    next = end;
  }
}
