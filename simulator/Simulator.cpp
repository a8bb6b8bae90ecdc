#include "simulator/Simulator.h"

#include <algorithm>

#include "simulator/ErrorTexts.h"
#include "simulator/SampleCard.h"
#include "simulator/SimulatorControl.h"
#include "simulator/VideoWindow.h"

SimulatedData::SimulatedData() : resolutions(DefaultResolutions()) {
  SampleCardFields(cardFields);
  deviceDetails[kQelDetailCompany] = L"Qel Imaging";
  deviceDetails[kQelDetailType] = L"QV-500 virtual document camera";
  deviceDetails[kQelDetailVidPid] = L"0xF055:0x0500";
  deviceDetails[kQelDetailSerialNumber] = L"QSIM00012345";
}

void Simulator::Reset() {
  StopCamera();
  DropStoppedVideo();
  results.Reset();
  faults.Reset();
  data = SimulatedData{};
  device = DeviceState{};
  journal.Clear();
}

void Simulator::StopCamera() {
  if (device.videoWindow != nullptr) {
    DropStoppedVideo();
    const HWND video = device.videoWindow;
    Later([video] { ShowVideoStopped(video); });
    device.stoppedVideoWindow = video;
    device.videoWindow = nullptr;
  }
  device.recorder.reset();
  device.startedDevice = -1;
}

void Simulator::DropStoppedVideo() {
  if (device.stoppedVideoWindow == nullptr) return;
  const HWND video = device.stoppedVideoWindow;
  Later([video] { DestroyVideoWindow(video); });
  device.stoppedVideoWindow = nullptr;
}

ForcedResult Simulator::Call(QelOperation operation, const JournalArguments& arguments) {
  journal.Append(OperationName(operation), arguments);
  Misbehave(faults.Count(operation));
  return results.Take(operation);
}

void Simulator::Note(const char* operation, const JournalArguments& arguments) {
  journal.Append(operation, arguments);
}

void Simulator::Fail(int code) {
  data.lastErrorCode = code;
  data.lastErrorText = ErrorText(code);
}

int Simulator::Answer(const ForcedResult& forced, int code) {
  if (forced.forced) {
    if (forced.value == 0 && forced.code != 0) Fail(forced.code);
    return forced.value;
  }
  if (code != 0) {
    Fail(code);
    return 0;
  }
  return 1;
}

void NoteCapture(DeviceState& device, const std::wstring& fullPath) {
  std::vector<std::wstring>& captured = device.capturedImages;
  captured.erase(std::remove_if(captured.begin(), captured.end(),
                                [&](const std::wstring& kept) { return lstrcmpiW(kept.c_str(), fullPath.c_str()) == 0; }),
                 captured.end());
  if (captured.size() >= kMostCapturesKept) captured.erase(captured.begin());
  captured.push_back(fullPath);
}

int Simulator::CheckDevice(int index) const {
  return index >= 0 && index < data.deviceCount ? 0 : kQelSimNoSuchDevice;
}

int Simulator::CheckStarted(int index) const {
  const int code = CheckDevice(index);
  if (code != 0) return code;
  return device.startedDevice == index ? 0 : kQelSimNotStarted;
}

bool Simulator::TextsUnterminated() const {
  return (data.misbehaviour & kQelSimUnterminatedTexts) != 0;
}

