#include "simulator/Scenario.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>

#include "simulator/Files.h"
#include "simulator/SimulatorControl.h"

namespace {

constexpr std::size_t kLargestScenario = 1u << 20;
constexpr std::size_t kLargestPhoto = 16u << 20;
constexpr int kMostDevices = 64;

struct InjectedFailure {
  QelOperation operation;
  int code;
  bool once;
};

struct ArmedFault {
  QelOperation operation;
  FaultKind kind;
  int call;
};

// What a file makes of the defaults.
struct Scenario {
  SimulatedData data;
  std::vector<InjectedFailure> failures;
  std::vector<ArmedFault> faults;
};

struct CardKey {
  const wchar_t* key;
  int field;
};

const CardKey kCardKeys[] = {
    {L"name", kQelCardName},
    {L"sex", kQelCardSex},
    {L"nation", kQelCardNation},
    {L"birthday", kQelCardBirthday},
    {L"address", kQelCardAddress},
    {L"number", kQelCardNumber},
    {L"issueorgan", kQelCardIssueOrgan},
    {L"validstart", kQelCardValidStart},
    {L"validend", kQelCardValidEnd},
    {L"sexcode", kQelCardSexCode},
    {L"nationcode", kQelCardNationCode},
    {L"appendmsg", kQelCardAppendMsg},
    {L"cardid", kQelCardId},
};

const wchar_t* const kDetailKeys[kQelDetailKindCount] = {L"company", L"type", L"vidpid", L"serial"};

std::wstring Trim(const std::wstring& text) {
  std::size_t start = 0, end = text.size();
  while (start < end && std::iswspace(text[start])) ++start;
  while (end > start && std::iswspace(text[end - 1])) --end;
  return text.substr(start, end - start);
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

bool ParseInt(const std::wstring& text, long long low, long long high, long long* value) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  errno = 0;
  const long long parsed = std::wcstoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool ParseResolutions(const std::wstring& text, std::vector<SimulatedResolution>* resolutions) {
  resolutions->clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(L',', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring item = Lower(Trim(text.substr(start, end - start)));
    const std::size_t times = item.find_first_of(L"x*");
    long long width = 0, height = 0;
    if (times == std::wstring::npos || !ParseInt(Trim(item.substr(0, times)), 1, 65535, &width) ||
        !ParseInt(Trim(item.substr(times + 1)), 1, 65535, &height)) {
      return false;
    }
    resolutions->push_back({static_cast<int>(width), static_cast<int>(height)});
    start = end + 1;
  }
  return !resolutions->empty();
}

bool IsAbsolute(const std::wstring& path) {
  return (path.size() >= 2 && path[1] == L':') ||
         (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

std::wstring FolderOfFile(const wchar_t* path) {
  const std::wstring text = path;
  const std::size_t last = text.find_last_of(L"\\/");
  return last == std::wstring::npos ? std::wstring() : text.substr(0, last + 1);
}

class Parser {
 public:
  Parser(const wchar_t* path, Scenario* scenario)
      : folder_(FolderOfFile(path)), scenario_(*scenario) {}

  // false with error() set at the first line at fault.
  bool Parse(const std::wstring& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      ++line_;
      std::size_t end = text.find(L'\n', start);
      if (end == std::wstring::npos) end = text.size();
      if (!ParseLine(Trim(text.substr(start, end - start)))) return false;
      start = end + 1;
    }
    return true;
  }

  const std::wstring& error() const { return error_; }

 private:
  bool Fault(const wchar_t* what) {
    error_ = L"scenario line " + std::to_wstring(line_) + L": " + what;
    return false;
  }

  bool ParseLine(const std::wstring& line) {
    if (line.empty() || line[0] == L'#' || line[0] == L';') return true;
    if (line[0] == L'[') {
      if (line.back() != L']') return Fault(L"a section name ends with ]");
      section_ = Lower(Trim(line.substr(1, line.size() - 2)));
      const wchar_t* const known[] = {L"device",   L"card",   L"barcodes", L"face",
                                      L"liveness", L"finger", L"failures", L"faults"};
      for (const wchar_t* name : known) {
        if (section_ == name) return true;
      }
      return Fault(L"unknown section");
    }
    if (section_.empty()) return Fault(L"a setting before the first section");
    if (section_ == L"barcodes") {
      SimulatedBarcode barcode;
      if (ParseBarcodeLine(line, &barcode)) scenario_.data.barcodes.push_back(barcode);
      return true;
    }
    const std::size_t equals = line.find(L'=');
    if (equals == std::wstring::npos) return Fault(L"no = in the setting");
    const std::wstring key = Trim(line.substr(0, equals));
    const std::wstring value = Trim(line.substr(equals + 1));
    if (section_ == L"failures") return ParseFailure(key, value);
    if (section_ == L"faults") return ParseFault(key, value);
    return ParseSetting(Lower(key), value);
  }

  bool ParseSetting(const std::wstring& key, const std::wstring& value) {
    SimulatedData& data = scenario_.data;
    long long number = 0;
    if (section_ == L"device") {
      if (key == L"count") {
        if (!ParseInt(value, 0, kMostDevices, &number)) return Fault(L"count is 0 to 64");
        data.deviceCount = static_cast<int>(number);
        return true;
      }
      if (key == L"resolutions") {
        return ParseResolutions(value, &data.resolutions) ||
               Fault(L"resolutions are WIDTHxHEIGHT, separated by commas");
      }
      for (int kind = 0; kind < kQelDetailKindCount; ++kind) {
        if (key == kDetailKeys[kind]) {
          data.deviceDetails[kind] = value;
          return true;
        }
      }
    } else if (section_ == L"card") {
      if (key == L"present") {
        if (!ParseInt(value, 0, 1, &number)) return Fault(L"present is 0 or 1");
        data.cardPresent = number == 1;
        return true;
      }
      if (key == L"photo") return ReadPhoto(value);
      for (const CardKey& card : kCardKeys) {
        if (key == card.key) {
          data.cardFields[card.field] = value;
          return true;
        }
      }
    } else if (section_ == L"face") {
      if (key == L"similarity") {
        if (!ParseInt(value, -2147483647LL - 1, 2147483647LL, &number)) {
          return Fault(L"similarity is a number");
        }
        data.similaritySet = true;
        data.similarity = static_cast<int>(number);
        return true;
      }
    } else if (section_ == L"liveness") {
      if (key == L"outcome") {
        if (!ParseInt(value, -2147483647LL - 1, 2147483647LL, &number)) {
          return Fault(L"outcome is a number");
        }
        data.livenessOutcome = static_cast<int>(number);
        return true;
      }
    } else if (section_ == L"finger") {
      if (key == L"seed") {
        if (!ParseInt(value, 0, 0xFFFFFFFFLL, &number)) return Fault(L"seed is 0 to 4294967295");
        data.fingerSeed = static_cast<std::uint32_t>(number);
        return true;
      }
    }
    return Fault(L"unknown setting");
  }

  bool ReadPhoto(const std::wstring& value) {
    const std::wstring path = IsAbsolute(value) ? value : folder_ + value;
    if (ReadWholeFile(path.c_str(), kLargestPhoto, &scenario_.data.cardPhoto) != 0) {
      return Fault(L"photo file not read");
    }
    scenario_.data.hasCardPhoto = true;
    return true;
  }

  // "Qel_CaptureImage = 1019 once": the operation fails with the code
  // (kQelSimInjectedFailure when none is given), on its next call only or
  // on every call ("always", the default).
  bool ParseOperation(const std::wstring& key, QelOperation* operation) {
    std::string name;
    for (wchar_t c : key) {
      if (c > 127) return false;
      name += static_cast<char>(c);
    }
    return FindOperation(name.c_str(), operation);
  }

  // "crash" or "hang", then the call it comes on (1, the next, by default).
  bool ParseFault(const std::wstring& key, const std::wstring& value) {
    ArmedFault fault;
    if (!ParseOperation(key, &fault.operation)) return Fault(L"unknown operation");
    const std::size_t blank = value.find_first_of(L" \t");
    const std::wstring kind = Lower(value.substr(0, blank));
    const std::wstring call = blank == std::wstring::npos ? L"1" : Trim(value.substr(blank));
    long long number = 0;
    fault.kind = kind == L"crash" ? FaultKind::kCrash : kind == L"hang" ? FaultKind::kHang : FaultKind::kNone;
    if (fault.kind == FaultKind::kNone || !ParseInt(call, 1, 1000000000, &number)) {
      return Fault(L"a fault is crash or hang, then the call it comes on (1 or more)");
    }
    fault.call = static_cast<int>(number);
    scenario_.faults.push_back(fault);
    return true;
  }

  bool ParseFailure(const std::wstring& key, const std::wstring& value) {
    InjectedFailure failure;
    if (!ParseOperation(key, &failure.operation)) return Fault(L"unknown operation");
    const std::size_t blank = value.find_first_of(L" \t");
    std::wstring codeText = value.substr(0, blank);
    std::wstring when = blank == std::wstring::npos ? L"" : Lower(Trim(value.substr(blank)));
    long long code = kQelSimInjectedFailure;
    if (when.empty() && (Lower(codeText) == L"once" || Lower(codeText) == L"always")) {
      when = Lower(codeText);
    } else if (!ParseInt(codeText, -2147483647LL - 1, 2147483647LL, &code) || code == 0) {
      return Fault(L"a failure is a non-zero code, once or always, or both");
    }
    if (when != L"" && when != L"once" && when != L"always") {
      return Fault(L"a failure is a non-zero code, once or always, or both");
    }
    failure.code = static_cast<int>(code);
    failure.once = when == L"once";
    scenario_.failures.push_back(failure);
    return true;
  }

  std::wstring folder_;
  Scenario& scenario_;
  std::wstring section_;
  int line_ = 0;
  std::wstring error_;
};

}  // namespace

bool LoadScenario(Simulator& simulator, const wchar_t* path) {
  std::string bytes;
  Scenario scenario;
  Parser parser(path != nullptr ? path : L"", &scenario);
  if (path == nullptr || ReadWholeFile(path, kLargestScenario, &bytes) != 0) {
    simulator.Fail(kQelSimScenarioInvalid);
    simulator.data.lastErrorText = L"scenario file not read";
    return false;
  }
  if (!parser.Parse(Utf8Text(bytes))) {
    simulator.Fail(kQelSimScenarioInvalid);
    simulator.data.lastErrorText = parser.error();
    return false;
  }
  simulator.results.Reset();
  simulator.faults.Reset();
  for (const ArmedFault& fault : scenario.faults) simulator.faults.Arm(fault.operation, fault.kind, fault.call);
  simulator.data = std::move(scenario.data);
  for (const InjectedFailure& failure : scenario.failures) {
    const ForcedResult result{true, 0, failure.code};
    if (failure.once) {
      simulator.results.Queue(failure.operation, result);
    } else {
      simulator.results.SetStanding(failure.operation, result);
    }
  }
  return true;
}

void LoadEnvironmentScenario(Simulator& simulator) {
  wchar_t path[MAX_PATH * 2];
  const DWORD length = GetEnvironmentVariableW(L"QELSIM_SCENARIO", path, MAX_PATH * 2);
  if (length > 0 && length < MAX_PATH * 2) LoadScenario(simulator, path);
}
