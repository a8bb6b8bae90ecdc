// The operations of the camera SDK, QelCameraInterface.dll.
//
// Calling convention: every operation is __stdcall (WINAPI) and exported from
// the DLL by its undecorated name ("Qel_InitDevice", no leading underscore,
// no "@n" suffix), the convention of the vendor's DLL. The plug-in links to
// the DLL by name through the import library made from
// QelCameraInterface.def, so any DLL of that name with these exports serves:
// the vendor's, or our simulator.
//
// Texts are null-terminated UTF-16 (a path as the page gave it, or null);
// numbers are 32-bit signed. An int result of 0 is a failure, any other value
// success, unless noted. After a failure the caller asks Qel_GetLastError for
// the code. Output buffers have the capacities below (terminator included);
// the SDK is not told them.
#pragma once

#include <windows.h>

#define QEL_CALL __stdcall
#if defined(QEL_BUILDING_SDK)
#define QEL_API extern "C" __declspec(dllexport)
#else
#define QEL_API extern "C" __declspec(dllimport)
#endif

// Capacities of the buffers the caller hands to the SDK, in elements.
constexpr int kQelErrorTextCapacity = 128;
constexpr int kQelBarcodeTypeCapacity = 16;
constexpr int kQelBarcodeValueCapacity = 4096;
constexpr int kQelDeviceDetailCapacity = 1024;

// Identity-card field buffers of Qel_ReadIDCard, in argument order.
enum QelCardField : int {
  kQelCardName,
  kQelCardSex,
  kQelCardNation,  // the country, on a foreigner's card
  kQelCardBirthday,
  kQelCardAddress,  // the English name, on a foreigner's card
  kQelCardNumber,
  kQelCardIssueOrgan,
  kQelCardValidStart,
  kQelCardValidEnd,
  kQelCardSexCode,
  kQelCardNationCode,
  kQelCardAppendMsg,
  kQelCardId,
  kQelCardFieldCount
};
constexpr int kQelCardFieldCapacity[kQelCardFieldCount] = {16, 2, 10, 10, 36, 20, 16,
                                                           10, 10, 2,  4,  36, 17};

// Kinds of Qel_GetDeviceDetails.
enum QelDetailKind : int {
  kQelDetailCompany = 0,
  kQelDetailType = 1,
  kQelDetailVidPid = 2,
  kQelDetailSerialNumber = 3
};

// Messages the SDK sends to the window it received in Qel_StartDevice.
constexpr UINT kQelMessageFaceImage = 50000;   // wParam: const wchar_t* path, valid while handled
constexpr UINT kQelMessageButton = 50001;      // wParam: button code
constexpr UINT kQelMessageLiveness = 50002;    // lParam: outcome, above 0 positive
constexpr UINT kQelMessageLiveness2 = 50005;   // lParam: as kQelMessageLiveness

QEL_API int QEL_CALL Qel_InitDevice();
QEL_API int QEL_CALL Qel_ReleaseDevice();  // result ignored
QEL_API int QEL_CALL Qel_GetDeviceCount();  // the number of devices
QEL_API int QEL_CALL Qel_StartDevice(int device, HWND window);  // live video in window
QEL_API int QEL_CALL Qel_StopDevice(int device);  // also ends a recording
QEL_API int QEL_CALL Qel_ResizeVideo(int left, int top, int right, int bottom);
QEL_API int QEL_CALL Qel_SetResolution(int device, int width, int height);
// Exactly 1: entry `index` written; any other value: the list has ended.
QEL_API int QEL_CALL Qel_GetResolution(int device, int index, int* width, int* height);
QEL_API int QEL_CALL Qel_SetVideoAngle(int device, int angle);
QEL_API int QEL_CALL Qel_SetCutPageType(int device, int type);
QEL_API int QEL_CALL Qel_SetColorMode(int device, int mode);
QEL_API int QEL_CALL Qel_SetImageProperty(int device, int property, int value);
QEL_API int QEL_CALL Qel_SetDeviceProperty(int device, int property, int value);
QEL_API int QEL_CALL Qel_CaptureImage(int device, const wchar_t* imagePath);
QEL_API int QEL_CALL Qel_StartRecording(int device, const wchar_t* videoPath);
QEL_API int QEL_CALL Qel_MakeMultiPageFile(const wchar_t* path, int option1, int option2);
QEL_API int QEL_CALL Qel_Merge2Images(const wchar_t* image1, const wchar_t* image2,
                                      const wchar_t* outputPath, int mode);
// Fills the thirteen field buffers (capacities in kQelCardFieldCapacity) and
// writes the holder's photo as JPEG to photoPath.
QEL_API int QEL_CALL Qel_ReadIDCard(wchar_t* name, wchar_t* sex, wchar_t* nation,
                                    wchar_t* birthday, wchar_t* address, wchar_t* cardNumber,
                                    wchar_t* issueOrgan, wchar_t* validStart, wchar_t* validEnd,
                                    wchar_t* sexCode, wchar_t* nationCode, wchar_t* appendMsg,
                                    wchar_t* cardId, const wchar_t* photoPath);
// length: preset to -1 by the caller; receives the Base64 length of the file.
QEL_API int QEL_CALL Qel_EncodeBase64(const wchar_t* path, int* length);
// Writes the Base64 text of the last Qel_EncodeBase64 (8-bit, may hold CR LF)
// into a buffer of length + 1 bytes.
QEL_API int QEL_CALL Qel_GetBase64String(char* buffer, int length);
// similarity: preset to -1 by the caller; receives the score.
QEL_API int QEL_CALL Qel_FaceVertify(const wchar_t* image1, const wchar_t* image2,
                                     int* similarity);
// Non-zero: entry `index` written into type and value; 0: no more entries.
QEL_API int QEL_CALL Qel_RecognizeBarcode(const wchar_t* imagePath, int index, wchar_t* type,
                                          wchar_t* value);
QEL_API int QEL_CALL Qel_GetDeviceDetails(int kind, wchar_t* text);
// The outcome arrives later as kQelMessageLiveness or kQelMessageLiveness2.
QEL_API int QEL_CALL Qel_StartLivingRecognize(int device, int policy, int timeout);
QEL_API int QEL_CALL Qel_InitFingerRecognizer();
QEL_API void QEL_CALL Qel_ReleaseFingerRecognizer();
QEL_API int QEL_CALL Qel_CaptureFinger(const wchar_t* dataPath);
// Non-zero: the two data files match.
QEL_API int QEL_CALL Qel_MatchFinger(const wchar_t* dataPath1, const wchar_t* dataPath2);
// The code of the last failure, and its text (capacity kQelErrorTextCapacity).
QEL_API int QEL_CALL Qel_GetLastError(wchar_t* text, int* code);
