// The process-wide state of the simulated SDK: what it answers, the data it
// delivers and the journal of what it was asked. The SDK may be called from
// any thread, so the state is only reached through LockedSimulator.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "commands/sdk/QelCameraInterface.h"
#include "simulator/Journal.h"
#include "simulator/OperationResults.h"

constexpr int kQelDetailKindCount = 4;

struct SimulatedResolution {
  int width;
  int height;
};

struct SimulatedBarcode {
  std::wstring type;
  std::wstring value;
};

// The data the operations deliver; a default record holds the defaults
// documented in SimulatorControl.h.
struct SimulatedData {
  int lastErrorCode = 0;
  std::wstring lastErrorText;
  std::vector<SimulatedResolution> resolutions = {{640, 480}, {1280, 720}, {1920, 1080}};
  std::wstring cardFields[kQelCardFieldCount];
  std::vector<SimulatedBarcode> barcodes;
  std::wstring deviceDetails[kQelDetailKindCount];
  std::string base64;
  bool hasCardPhoto = false;  // Qel_ReadIDCard writes cardPhoto
  std::string cardPhoto;
  bool base64LengthOverridden = false;
  int base64Length = 0;
  int similarity = 0;
  int misbehaviour = 0;  // QelSimMisbehaviour flags
  HWND videoWindow = nullptr;  // of the last successful Qel_StartDevice
};

class Simulator {
 public:
  void Reset();

  // Journals one call of an int operation and returns the result it answers.
  int Call(QelOperation operation, const JournalArguments& arguments);
  // Journals one call of an operation without a result.
  void Note(const char* operation, const JournalArguments& arguments);

  bool TextsUnterminated() const;

  OperationResults results;
  SimulatedData data;
  Journal journal;
};

// The process's one simulator, locked while this object lives.
class LockedSimulator {
 public:
  LockedSimulator();
  LockedSimulator(const LockedSimulator&) = delete;
  LockedSimulator& operator=(const LockedSimulator&) = delete;

  Simulator* operator->() { return &simulator_; }

 private:
  std::lock_guard<std::mutex> lock_;
  Simulator& simulator_;
};

// One call of an operation that delivers nothing but its result: journaled,
// answered, under the lock.
int AnswerCall(QelOperation operation, const JournalArguments& arguments);
