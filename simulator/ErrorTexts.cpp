/*
 * Turns a simulator result code into a short description. The codes and their texts stand in one
 * constant table, and ErrorText goes through it from the top until a code matches. Nothing is
 * copied or changed on the way, so a lookup needs no earlier call and depends on the code alone.
 */
#include "simulator/ErrorTexts.h"

#include "simulator/SimulatorControl.h"

namespace {

// One row of the table; text points to a string literal, so a row owns nothing.
struct CodeText {
  int code;
  const wchar_t* text;
};

// A code added to the simulator needs a row here, or callers get the fallback text. If a code
// stood in two rows, the upper one would win.
const CodeText kTexts[] = {
    {kQelSimPhotoNotWritten, L"photo not written"},
    {kQelSimNotInitialised, L"device not initialised"},
    {kQelSimNoSuchDevice, L"no such device"},
    {kQelSimNotStarted, L"device not started"},
    {kQelSimNotAWindow, L"not a window of this program"},
    {kQelSimNoVideoWindow, L"no video window"},
    {kQelSimBadRectangle, L"video rectangle is empty"},
    {kQelSimResolutionNotOffered, L"resolution not offered"},
    {kQelSimBadAngle, L"angle not 0, 90, 180 or 270"},
    {kQelSimBadCutType, L"cut type out of range"},
    {kQelSimBadColourMode, L"colour mode out of range"},
    {kQelSimUnknownImageProperty, L"unknown image property"},
    {kQelSimBadImagePropertyValue, L"image property value out of range"},
    {kQelSimUnknownDeviceProperty, L"unknown device property"},
    {kQelSimBadDevicePropertyValue, L"device property value out of range"},
    {kQelSimNoPath, L"no path"},
    {kQelSimUnsupportedFileType, L"file type not supported"},
    {kQelSimFolderMissing, L"folder missing"},
    {kQelSimFileNotWritten, L"file not written"},
    {kQelSimFileMissing, L"file missing"},
    {kQelSimImageUnreadable, L"image unreadable"},
    {kQelSimAlreadyRecording, L"already recording"},
    {kQelSimNothingCaptured, L"no image captured since the last multi-page file"},
    {kQelSimBadMultiPageOption, L"multi-page option out of range"},
    {kQelSimBadMergeMode, L"merge mode out of range"},
    {kQelSimNoCard, L"no card on the reader"},
    {kQelSimNoBarcode, L"no barcode"},
    {kQelSimFileTooLarge, L"file too large"},
    {kQelSimReaderNotOpen, L"fingerprint reader not open"},
    {kQelSimFingerDataInvalid, L"not fingerprint data"},
    {kQelSimFingerMismatch, L"fingerprints do not match"},
    {kQelSimBadLivenessPolicy, L"liveness policy out of range"},
    {kQelSimBadLivenessTimeout, L"liveness time-out out of range"},
    {kQelSimUnknownDetailKind, L"unknown detail kind"},
    {kQelSimScenarioInvalid, L"scenario invalid"},
    {kQelSimInjectedFailure, L"injected failure"},
};

}  // namespace

// The returned pointer is not null and stays valid while the program is loaded; callers must not
// free it.
const wchar_t* ErrorText(int code) {
  for (const CodeText& entry : kTexts) {
    if (entry.code == code) return entry.text;
  }
  // Reached by a code that has no row.
  return L"error";
}
