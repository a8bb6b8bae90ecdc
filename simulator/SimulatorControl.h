// The control interface of our simulated camera SDK (the simulator's
// QelCameraInterface.dll): exports of its own, beside the Qel_ operations,
// with which a test or a demo sets what the SDK answers and reads back what
// it was asked. The vendor's DLL has none of these.
//
// By default the simulator behaves like a document camera with one device:
// Qel_StartDevice paints a moving scene (a page on a desk, with a clock)
// into the window it is given, captures, recordings, multi-page files and
// merged images are real files, the card reader delivers a sample card and
// a JPEG photo, Base64, face scores, barcodes (from a "<image>.codes" file
// beside the image) and fingerprints are worked out from the files named.
// Every refusal answers 0 and leaves its own code for Qel_GetLastError.
// simulator/README.md lists the codes, the ranges of the settings, the
// options of the file operations and the scenario file's format.
//
// All state is process-wide. QelSim_Reset stops the device and restores
// those defaults; the journal is emptied, and no result is forced.
//
// Forced results (QelSim_SetResult, QelSim_QueueResults, a scenario's
// failures) replace what the simulator works out. Every Qel_ call takes one
// (the first queued, else the standing one), if there is one:
// - 0: the call fails at once. It does nothing and leaves Qel_GetLastError
//   as it was (a scenario's failure sets its own code).
// - any other value: the call does what it can, without reporting what it
//   could not (a value out of range is not applied, a file that cannot be
//   written is not written), and answers that value. Data it delivers
//   (card fields, details, Base64 texts, a score of two readable images)
//   are delivered as on success. An entry that a list does not have still
//   answers 0 (Qel_GetResolution, Qel_RecognizeBarcode); for
//   Qel_GetResolution a forced value other than 1 is answered as it is,
//   with nothing written.
//
// Data set here or by a scenario replaces what the simulator would work out,
// and the files it would work it out from are not read: configured barcodes
// are the codes of any image, a set similarity the score of any two images,
// a set Base64 text the text of any file.
//
// Null pointers are never written to; null texts given here are taken as
// empty ones. The simulator's windows, timers and recording thread belong to
// it: a caller only has to pump the messages of the thread that called
// Qel_StartDevice (the video and the liveness outcome arrive through them).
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

// The codes Qel_GetLastError reports after a refusal; README.md says which
// operation gives which.
constexpr int kQelSimPhotoNotWritten = 1001;
constexpr int kQelSimNotInitialised = 1002;
constexpr int kQelSimNoSuchDevice = 1003;
constexpr int kQelSimNotStarted = 1004;
constexpr int kQelSimNotAWindow = 1005;
constexpr int kQelSimNoVideoWindow = 1006;
constexpr int kQelSimBadRectangle = 1007;
constexpr int kQelSimResolutionNotOffered = 1008;
constexpr int kQelSimBadAngle = 1009;
constexpr int kQelSimBadCutType = 1010;
constexpr int kQelSimBadColourMode = 1011;
constexpr int kQelSimUnknownImageProperty = 1012;
constexpr int kQelSimBadImagePropertyValue = 1013;
constexpr int kQelSimUnknownDeviceProperty = 1014;
constexpr int kQelSimBadDevicePropertyValue = 1015;
constexpr int kQelSimNoPath = 1016;
constexpr int kQelSimUnsupportedFileType = 1017;
constexpr int kQelSimFolderMissing = 1018;
constexpr int kQelSimFileNotWritten = 1019;
constexpr int kQelSimFileMissing = 1020;
constexpr int kQelSimImageUnreadable = 1021;
constexpr int kQelSimAlreadyRecording = 1022;
constexpr int kQelSimNothingCaptured = 1023;
constexpr int kQelSimBadMultiPageOption = 1024;
constexpr int kQelSimBadMergeMode = 1025;
constexpr int kQelSimNoCard = 1026;
constexpr int kQelSimNoBarcode = 1027;
constexpr int kQelSimFileTooLarge = 1028;
constexpr int kQelSimReaderNotOpen = 1029;
constexpr int kQelSimFingerDataInvalid = 1030;
constexpr int kQelSimFingerMismatch = 1031;
constexpr int kQelSimBadLivenessPolicy = 1032;
constexpr int kQelSimBadLivenessTimeout = 1033;
constexpr int kQelSimUnknownDetailKind = 1034;
constexpr int kQelSimScenarioInvalid = 1035;
constexpr int kQelSimInjectedFailure = 1036;

QELSIM_API void __cdecl QelSim_Reset();

// The int result of an operation from now on, by its name ("Qel_StartDevice"),
// forced as described above; 0 makes it fail. For Qel_GetDeviceCount the
// result is the count it answers. false: no such int operation.
QELSIM_API bool __cdecl QelSim_SetResult(const char* operation, int result);
// Results the operation gives for its next calls, one each, in order, before
// it goes back to its standing result (forced or worked out). They queue
// behind those queued earlier; false also when count is negative or results
// is null.
QELSIM_API bool __cdecl QelSim_QueueResults(const char* operation, const int* results, int count);

// What Qel_GetLastError reports, until the next refusal.
QELSIM_API void __cdecl QelSim_SetLastError(int code, const wchar_t* text);

// The number of devices (default 1): device indexes 0 to count - 1 exist,
// and Qel_GetDeviceCount answers it. Negative counts are taken as 0.
QELSIM_API void __cdecl QelSim_SetDeviceCount(int count);
// The resolution list: count pairs of width and height. Qel_SetResolution
// accepts only listed sizes (of 16 to 8192 pixels a side); the current
// resolution stays as it is.
QELSIM_API void __cdecl QelSim_SetResolutions(const int* widthHeightPairs, int count);
// One identity-card field (QelCardField) as Qel_ReadIDCard delivers it; the
// others keep theirs (the sample card's, by default).
QELSIM_API void __cdecl QelSim_SetCardField(int field, const wchar_t* text);
// Every card field empty.
QELSIM_API void __cdecl QelSim_ClearCard();
// The barcodes Qel_RecognizeBarcode reports for any image, entry by entry;
// while none are set, the image's "<image>.codes" file lists them.
QELSIM_API void __cdecl QelSim_ClearBarcodes();
QELSIM_API void __cdecl QelSim_AddBarcode(const wchar_t* type, const wchar_t* value);
// The text of a device detail kind (0 to 3).
QELSIM_API void __cdecl QelSim_SetDeviceDetail(int kind, const wchar_t* text);
// The 8-bit text Qel_GetBase64String delivers, for any file: Qel_EncodeBase64
// then reads no file and reports the text's length, unless
// QelSim_SetBase64Length overrides it (any value, negative or huge included;
// the delivered text is then cut or left as it is). Both hold until
// QelSim_Reset.
QELSIM_API void __cdecl QelSim_SetBase64(const char* text);
QELSIM_API void __cdecl QelSim_SetBase64Length(int length);
// The score Qel_FaceVertify writes for any two images, until QelSim_Reset.
QELSIM_API void __cdecl QelSim_SetSimilarity(int similarity);
// A combination of QelSimMisbehaviour flags.
QELSIM_API void __cdecl QelSim_SetMisbehaviour(int flags);

// What a faulty SDK does to its caller, for QelSim_SetFault.
enum QelSimFault : int {
  kQelSimNoFault = 0,
  kQelSimCrash = 1,  // an access violation (0xC0000005) inside the call
  kQelSimHang = 2,   // the call never returns
};
// The operation's call-th call from now (1: the next) does what fault says;
// kQelSimNoFault disarms it. One fault per operation: a later one replaces
// it. false: no such int operation, an unknown fault or a call below 1.
// Faults go with QelSim_Reset and a scenario's loading (whose [faults]
// section arms its own).
QELSIM_API bool __cdecl QelSim_SetFault(const char* operation, int fault, int call);

// A scenario file (format in README.md): the defaults are restored and the
// file's settings applied on top; the journal and a started device stay.
// false: the file cannot be read or has an error; nothing changes then, and
// Qel_GetLastError reports kQelSimScenarioInvalid with the line at fault.
// The file named by the environment variable QELSIM_SCENARIO is loaded so
// when the simulator is first used (QelSim_Reset does not load it again).
QELSIM_API bool __cdecl QelSim_LoadScenario(const wchar_t* path);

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
// It keeps the most recent calls, about a million characters of them (the
// oldest calls are dropped first; the newest call always stays).
QELSIM_API int __cdecl QelSim_ReadJournal(wchar_t* text, int capacity);
QELSIM_API void __cdecl QelSim_ClearJournal();

// Device events, sent as the camera sends them to the window of the last
// Qel_StartDevice answered with success (the window given, not the video
// inside it): a face image (50000, the path valid while the message is
// handled), a device button (50001) and a liveness outcome (50002). They are
// sent outside the simulator's lock, so the window may call the SDK while it
// handles them. false: no such window yet, or not a window any more.
QELSIM_API bool __cdecl QelSim_PresentFace(const wchar_t* imagePath);
QELSIM_API bool __cdecl QelSim_PressButton(int code);
QELSIM_API bool __cdecl QelSim_SendLivingResult(int outcome);

// The holder's photo: from now on Qel_ReadIDCard writes these size bytes to
// its photo path, replacing any file there, instead of the generated sample
// photo (a JPEG of 102 x 126 pixels). When the file cannot be written (its
// folder is missing, the path is null) the read fails instead: it answers 0,
// delivers no fields, leaves no file, and Qel_GetLastError reports
// kQelSimPhotoNotWritten with the text "photo not written". Null bytes or a
// negative size bring the sample photo back, as after QelSim_Reset. A size
// of 0 writes an empty file.
QELSIM_API void __cdecl QelSim_SetCardPhoto(const char* bytes, int size);
