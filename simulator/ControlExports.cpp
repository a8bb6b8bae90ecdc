// The QelSim_ control functions: they set what the simulated SDK answers and
// read back its journal. Null texts are taken as empty ones.
#include "simulator/NoThrow.h"
#include "simulator/Scenario.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorControl.h"

namespace {

std::wstring TextOrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

}  // namespace

void __cdecl QelSim_Reset() {
  RunNoThrow([] { LockedSimulator()->Reset(); });
}

bool __cdecl QelSim_SetResult(const char* operation, int result) {
  QelOperation found;
  if (!FindOperation(operation, &found)) {
    return false;
  }
  return RunNoThrow(false, [&] {
    LockedSimulator()->results.SetStanding(found, ForcedResult{true, result, 0});
    return true;
  });
}

bool __cdecl QelSim_QueueResults(const char* operation, const int* results, int count) {
  QelOperation found;
  if (!FindOperation(operation, &found) || count < 0 || (count > 0 && results == nullptr)) {
    return false;
  }
  return RunNoThrow(false, [&] {
    LockedSimulator simulator;
    for (int i = 0; i < count; ++i) {
      simulator->results.Queue(found, ForcedResult{true, results[i], 0});
    }
    return true;
  });
}

void __cdecl QelSim_SetLastError(int code, const wchar_t* text) {
  RunNoThrow([&] {
    std::wstring copy = TextOrEmpty(text);
    LockedSimulator simulator;
    simulator->data.lastErrorCode = code;
    simulator->data.lastErrorText.swap(copy);
  });
}

void __cdecl QelSim_SetDeviceCount(int count) {
  RunNoThrow([&] { LockedSimulator()->data.deviceCount = count < 0 ? 0 : count; });
}

void __cdecl QelSim_SetResolutions(const int* widthHeightPairs, int count) {
  RunNoThrow([&] {
    std::vector<SimulatedResolution> resolutions;
    if (widthHeightPairs != nullptr && count > 0) {
      resolutions.reserve(count);
      for (int i = 0; i < count; ++i) {
        resolutions.push_back({widthHeightPairs[2 * i], widthHeightPairs[2 * i + 1]});
      }
    }
    LockedSimulator()->data.resolutions.swap(resolutions);
  });
}

void __cdecl QelSim_SetCardField(int field, const wchar_t* text) {
  if (field < 0 || field >= kQelCardFieldCount) {
    return;
  }
  RunNoThrow([&] {
    std::wstring copy = TextOrEmpty(text);
    LockedSimulator()->data.cardFields[field].swap(copy);
  });
}

void __cdecl QelSim_ClearCard() {
  RunNoThrow([] {
    LockedSimulator simulator;
    for (std::wstring& field : simulator->data.cardFields) field.clear();
  });
}

void __cdecl QelSim_ClearBarcodes() {
  RunNoThrow([] { LockedSimulator()->data.barcodes.clear(); });
}

void __cdecl QelSim_AddBarcode(const wchar_t* type, const wchar_t* value) {
  RunNoThrow([&] {
    SimulatedBarcode barcode{TextOrEmpty(type), TextOrEmpty(value)};
    LockedSimulator()->data.barcodes.push_back(std::move(barcode));
  });
}

void __cdecl QelSim_SetDeviceDetail(int kind, const wchar_t* text) {
  if (kind < 0 || kind >= kQelDetailKindCount) {
    return;
  }
  RunNoThrow([&] {
    std::wstring copy = TextOrEmpty(text);
    LockedSimulator()->data.deviceDetails[kind].swap(copy);
  });
}

void __cdecl QelSim_SetBase64(const char* text) {
  RunNoThrow([&] {
    std::string copy = text != nullptr ? text : "";
    LockedSimulator simulator;
    simulator->data.base64Set = true;
    simulator->data.base64.swap(copy);
  });
}

void __cdecl QelSim_SetBase64Length(int length) {
  RunNoThrow([&] {
    LockedSimulator simulator;
    simulator->data.base64LengthOverridden = true;
    simulator->data.base64Length = length;
  });
}

void __cdecl QelSim_SetSimilarity(int similarity) {
  RunNoThrow([&] {
    LockedSimulator simulator;
    simulator->data.similaritySet = true;
    simulator->data.similarity = similarity;
  });
}

bool __cdecl QelSim_SetFault(const char* operation, int fault, int call) {
  QelOperation found;
  if (operation == nullptr || !FindOperation(operation, &found)) return false;
  if ((fault != kQelSimNoFault && fault != kQelSimCrash && fault != kQelSimHang) ||
      (fault != kQelSimNoFault && call < 1)) {
    return false;
  }
  const FaultKind kind = fault == kQelSimCrash ? FaultKind::kCrash
                         : fault == kQelSimHang ? FaultKind::kHang
                                                : FaultKind::kNone;
  return RunNoThrow(false, [&] {
    LockedSimulator()->faults.Arm(found, kind, call);
    return true;
  });
}

void __cdecl QelSim_SetMisbehaviour(int flags) {
  RunNoThrow([&] { LockedSimulator()->data.misbehaviour = flags; });
}

bool __cdecl QelSim_LoadScenario(const wchar_t* path) {
  return RunNoThrow(false, [&] {
    LockedSimulator simulator;
    return LoadScenario(*simulator, path);
  });
}

int __cdecl QelSim_ReadJournal(wchar_t* text, int capacity) {
  return RunNoThrow(0, [&] { return LockedSimulator()->journal.Read(text, capacity); });
}

void __cdecl QelSim_ClearJournal() {
  RunNoThrow([] { LockedSimulator()->journal.Clear(); });
}
