// What a page can receive from each device method: the one list that the
// page declarations (types/npvistrel.d.ts) and the page reference in both
// languages (docs/page-api.md, docs/zh-CN/page-api.md) give, method by
// method. It is not part of the plug-in: the tests hold it to the plug-in
// (each row against its row of DeviceMethods, and each method through the
// real DLL), and tests/types/check-results.mjs holds the declarations and
// the reference to it.
#pragma once

#include <cstddef>
#include <vector>

// What a call with the right number of arguments gives.
enum class PageValue {
  kCode,       // a number: the row's codes, and the SDK's numbers where it passes them on
  kText,       // a text; "" where a number method would give -6 or -7
  kUndefined,  // no value
};

// The numbers besides its own codes that a kCode method hands on as the
// camera SDK gave them.
enum class SdkNumbers {
  kNone,
  kErrorCode,  // the code of a failure (0 too, from an SDK that reports 0)
  kValue,      // a count or a score
};

// What a call with another number of arguments gives (after the site lock:
// an unlisted page gets its refusal whatever the count).
enum class WrongCount {
  kMinusFour,          // the number -4, whatever the method gives otherwise; one log line
  kMinusFourUnlogged,  // -4, nothing logged
  kLoggedAndRun,       // one log line, then the method runs all the same
};

struct MethodResults {
  const char* method;     // the page-visible name
  const char* arguments;  // a letter an argument, in page order: D a text of digits, P a path
  PageValue value;
  const char* codes;      // kCode: the numbers of its own ("0 -4 -6"); "" otherwise
  SdkNumbers sdk;         // kNone unless kCode
  WrongCount wrongCount;
};

constexpr size_t kMethodResultsCount = 28;
extern const MethodResults DeviceMethodResults[kMethodResultsCount];

// The row's codes as numbers, in the row's order.
std::vector<int> CodesOf(const MethodResults& row);
