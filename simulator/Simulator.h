// The process-wide state of the simulated SDK: what it answers, the data it
// delivers, what the camera is doing and the journal of what it was asked.
// The SDK may be called from any thread, so the state is only reached
// through LockedSimulator. Nothing that sends a window message to our own
// windows is done under the lock (their procedure takes it): such work is
// handed to Later and runs once the lock is released.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/sdk/QelCameraInterface.h"
#include "simulator/BarcodeList.h"
#include "simulator/CameraSettings.h"
#include "simulator/FingerData.h"
#include "simulator/Journal.h"
#include "simulator/OperationFaults.h"
#include "simulator/OperationResults.h"
#include "simulator/Recorder.h"

constexpr int kQelDetailKindCount = 4;

// The data the operations deliver, as QelSim_ and scenarios set it; a
// default record holds the defaults documented in SimulatorControl.h.
struct SimulatedData {
  SimulatedData();

  int lastErrorCode = 0;
  std::wstring lastErrorText;
  int deviceCount = 1;
  std::vector<SimulatedResolution> resolutions;
  std::wstring cardFields[kQelCardFieldCount];
  bool cardPresent = true;
  bool hasCardPhoto = false;  // cardPhoto replaces the sample photo
  std::string cardPhoto;
  std::vector<SimulatedBarcode> barcodes;  // of any image; none: the image's own list
  std::wstring deviceDetails[kQelDetailKindCount];
  bool base64Set = false;  // base64 is the text of any file
  std::string base64;      // what Qel_GetBase64String delivers
  bool base64LengthOverridden = false;
  int base64Length = 0;
  bool similaritySet = false;  // similarity is the score of any two images
  int similarity = 0;
  int livenessOutcome = 1;
  std::uint32_t fingerSeed = kDefaultFingerSeed;
  int misbehaviour = 0;  // QelSimMisbehaviour flags
};

// The most pages a multi-page file gathers: the latest captures.
constexpr std::size_t kMostCapturesKept = 500;

// What the simulated camera is doing.
struct DeviceState {
  bool initialised = false;
  int startedDevice = -1;      // -1: none
  HWND eventWindow = nullptr;  // of the last Qel_StartDevice answered with success
  HWND videoWindow = nullptr;  // ours, inside the event window
  // The video window of the camera that stopped last, showing that it has
  // stopped; it goes when a camera starts again or the simulator resets.
  HWND stoppedVideoWindow = nullptr;
  CameraSettings settings;
  std::unique_ptr<Recorder> recorder;
  std::vector<std::wstring> capturedImages;  // since the last multi-page file (see NoteCapture)
  bool fingerReaderOpen = false;
};

// A capture written to `fullPath`, for the next multi-page file: the file
// holds this image only, so an older entry of it goes, and beyond
// kMostCapturesKept the oldest go.
void NoteCapture(DeviceState& device, const std::wstring& fullPath);

class Simulator {
 public:
  // Every default back, the device stopped, the journal empty.
  void Reset();
  // The device stopped: no video (its window goes once unlocked), no
  // recording (the file is complete on return).
  void StopCamera();
  // The window of the camera that stopped last goes (once unlocked).
  void DropStoppedVideo();

  // Journals one call of an int operation and takes its forced result.
  ForcedResult Call(QelOperation operation, const JournalArguments& arguments);
  // Journals one call of an operation without a result.
  void Note(const char* operation, const JournalArguments& arguments);
  // Qel_GetLastError reports code, with its text, from now on.
  void Fail(int code);
  // The answer of a call whose work gave code (0: done), as
  // SimulatorControl.h describes for forced and worked-out results.
  int Answer(const ForcedResult& forced, int code);

  // 0, or kQelSimNoSuchDevice when the index names no device.
  int CheckDevice(int index) const;
  // 0, or the code of CheckDevice, or kQelSimNotStarted when that device
  // is not the started one.
  int CheckStarted(int index) const;

  void Later(std::function<void()> action) { later_.push_back(std::move(action)); }
  bool TextsUnterminated() const;

  OperationResults results;
  OperationFaults faults;
  SimulatedData data;
  DeviceState device;
  Journal journal;
  BarcodeListCache barcodeLists;  // of the images' own lists

 private:
  friend class LockedSimulator;
  bool environmentLoaded_ = false;
  std::vector<std::function<void()>> later_;
};

// The process's one simulator, locked while this object lives. The first
// one ever loads the scenario named by QELSIM_SCENARIO.
class LockedSimulator {
 public:
  LockedSimulator();
  ~LockedSimulator();
  LockedSimulator(const LockedSimulator&) = delete;
  LockedSimulator& operator=(const LockedSimulator&) = delete;

  Simulator* operator->() { return &simulator_; }
  Simulator& operator*() { return simulator_; }

 private:
  std::unique_lock<std::mutex> lock_;
  Simulator& simulator_;
};

// The video window the process is about to lose with the DLL, taken out of
// the state without any other work (for DllMain).
HWND TakeVideoWindowForUnload();

// One call of an operation whose work(simulator) returns 0 or an error
// code, answered by Simulator::Answer. A forced failure answers 0 without
// the work.
template <typename Work>
int Perform(QelOperation operation, const JournalArguments& arguments, Work&& work) {
  LockedSimulator simulator;
  const ForcedResult forced = simulator->Call(operation, arguments);
  if (forced.forced && forced.value == 0) return simulator->Answer(forced, 0);
  return simulator->Answer(forced, work(*simulator));
}
