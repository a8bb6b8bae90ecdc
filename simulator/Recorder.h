// A recording: a thread of its own renders the camera's video frames at
// the frame rate and appends them, as JPEGs, to an AVI file until Stop.
// It takes none of the simulator's state after the start (the settings are
// those of the moment it started), so it may be stopped under the lock.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "simulator/AviFile.h"
#include "simulator/CameraSettings.h"

class Recorder {
 public:
  // The video's frames fit into this size, whatever the resolution.
  static constexpr int kLargestWidth = 640;
  static constexpr int kLargestHeight = 480;

  // Creates the file and starts recording: nullptr, with *code set to the
  // codes of AviFile::Open, when the file cannot be made.
  static std::unique_ptr<Recorder> Start(const wchar_t* path, const CameraSettings& settings,
                                         int* code);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  ~Recorder() { Stop(); }

  // Ends the recording; the file is complete when this returns. The first
  // frame is in it (unless no frame could be made at all).
  void Stop();

 private:
  Recorder(const CameraSettings& settings, int width, int height);
  void Record();

  CameraSettings settings_;
  int width_;
  int height_;
  AviFile file_;
  HANDLE stopEvent_;
  HMODULE module_ = nullptr;  // holds the DLL while the thread runs its code
  std::thread thread_;
};
