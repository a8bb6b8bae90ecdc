// The control interface of our simulated camera SDK (the simulator's
// QelCameraInterface.dll): exports of its own, beside the Qel_ operations,
// with which a test or the console sets what the SDK answers and reads back
// what it was asked. The vendor's DLL has none of these.
//
// All state is process-wide. QelSim_Reset restores the defaults:
// - every int operation answers 1 (success), Qel_GetDeviceCount answers 1;
// - Qel_GetLastError reports code 0 and an empty text;
// - the resolution list is 640x480, 1280x720, 1920x1080;
// - card fields, barcodes and device details are empty, the Base64 text is
//   empty, the similarity is 0; no misbehaviour; the journal is empty.
//
// Every Qel_ call takes one result (the first queued, else the standing one)
// and writes its data only when that result is a success. Null pointers are
// never written to. The simulator has no camera and touches no files but the
// card photo of QelSim_SetCardPhoto: no live video, no captured images; other
// paths are only journaled. Messages reach the video window only when the
// QelSim_ device events below ask for them.
#pragma once

#if defined(QEL_BUILDING_SDK)
#define QELSIM_API extern "C" __declspec(dllexport)
#else
#define QELSIM_API extern "C" __declspec(dllimport)
#endif

// Misbehaviours that a faulty SDK shows, as flags for QelSim_SetMisbehaviour.
enum QelSimMisbehaviour : int {
  kQelSimNone = 0,
  // Every text the SDK writes into a caller's buffer (card fields, barcode
  // type and value, device details, error text) fills the buffer's whole
  // capacity with 'X' and writes no terminator.
  kQelSimUnterminatedTexts = 1,
};

QELSIM_API void __cdecl QelSim_Reset();

// The int result of an operation from now on, by its name ("Qel_StartDevice");
// 0 makes it fail. For Qel_GetDeviceCount the result is the device count.
// false: no such int operation.
QELSIM_API bool __cdecl QelSim_SetResult(const char* operation, int result);
// Results the operation gives for its next calls, one each, in order, before
// it goes back to its standing result. They queue behind those queued
// earlier; false also when count is negative or results is null.
QELSIM_API bool __cdecl QelSim_QueueResults(const char* operation, const int* results, int count);

// What Qel_GetLastError reports.
QELSIM_API void __cdecl QelSim_SetLastError(int code, const wchar_t* text);

// The resolution list: count pairs of width and height.
QELSIM_API void __cdecl QelSim_SetResolutions(const int* widthHeightPairs, int count);
// One identity-card field (QelCardField) as Qel_ReadIDCard delivers it.
QELSIM_API void __cdecl QelSim_SetCardField(int field, const wchar_t* text);
// The barcodes Qel_RecognizeBarcode reports, entry by entry.
QELSIM_API void __cdecl QelSim_ClearBarcodes();
QELSIM_API void __cdecl QelSim_AddBarcode(const wchar_t* type, const wchar_t* value);
// The text of a device detail kind (0 to 3).
QELSIM_API void __cdecl QelSim_SetDeviceDetail(int kind, const wchar_t* text);
// The 8-bit text Qel_GetBase64String delivers; Qel_EncodeBase64 reports its
// length unless QelSim_SetBase64Length overrides it (any value, negative or
// huge included; the delivered text is then cut or left as it is). The
// override holds until QelSim_Reset.
QELSIM_API void __cdecl QelSim_SetBase64(const char* text);
QELSIM_API void __cdecl QelSim_SetBase64Length(int length);
// The score Qel_FaceVertify writes.
QELSIM_API void __cdecl QelSim_SetSimilarity(int similarity);
// A combination of QelSimMisbehaviour flags.
QELSIM_API void __cdecl QelSim_SetMisbehaviour(int flags);

// The journal: one line per Qel_ call, in order, as
//   Qel_StartDevice(0, 0x0001002A)
// ints in decimal, window handles as 0x and eight upper-case hex digits,
// texts in double quotes as given (null for a null pointer), output ints as
// & followed by the value found on entry (&-1), output buffers as "buffer".
//   Qel_GetLastError(buffer, &-1)
// A null output int or buffer shows as null. Lines are separated by '\n'
// (none after the last). Copies the journal into text (capacity in wide
// characters, terminator included) when it fits, else leaves text as it is;
// returns the length the whole journal needs, terminator excluded.
QELSIM_API int __cdecl QelSim_ReadJournal(wchar_t* text, int capacity);
QELSIM_API void __cdecl QelSim_ClearJournal();

// Device events, sent as the camera sends them to the window of the last
// successful Qel_StartDevice: a face image (50000, the path valid while the
// message is handled), a device button (50001) and a liveness outcome
// (50002). They are sent outside the simulator's lock, so the window may call
// the SDK while it handles them. false: no video window yet, or not a window.
QELSIM_API bool __cdecl QelSim_PresentFace(const wchar_t* imagePath);
QELSIM_API bool __cdecl QelSim_PressButton(int code);
QELSIM_API bool __cdecl QelSim_SendLivingResult(int outcome);

// The holder's photo: from now on a successful Qel_ReadIDCard writes these
// size bytes to its photo path, replacing any file there, before it delivers
// the fields. When the file cannot be written (its folder is missing, the
// path is null) the read fails instead: it answers 0, delivers no fields,
// leaves no file, and Qel_GetLastError reports kQelSimPhotoNotWritten with
// the text "photo not written" until the next QelSim_SetLastError. Null
// bytes or a negative size take the photo away again: no file is written,
// as after QelSim_Reset. A size of 0 writes an empty file.
constexpr int kQelSimPhotoNotWritten = 1001;
QELSIM_API void __cdecl QelSim_SetCardPhoto(const char* bytes, int size);
