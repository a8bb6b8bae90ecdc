// The readers attached to the camera: identity cards, faces, barcodes,
// liveness and fingerprints. They need no started device, except the
// liveness check, whose outcome comes through the video window.
#include <algorithm>

#include "commands/sdk/QelCameraInterface.h"
#include "simulator/BarcodeList.h"
#include "simulator/CardPhoto.h"
#include "simulator/FaceSimilarity.h"
#include "simulator/Files.h"
#include "simulator/FingerData.h"
#include "simulator/ImageCodec.h"
#include "simulator/NoThrow.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorControl.h"
#include "simulator/TextDelivery.h"
#include "simulator/VideoWindow.h"

namespace {

constexpr int kLargestLivenessTimeout = 60000;  // milliseconds
constexpr int kLivenessPolicies = 3;            // 0 still face, 1 blink, 2 blink and turn
constexpr std::size_t kLargestFingerFile = 1u << 16;

int ReadFingerTemplate(const wchar_t* path, std::string* fingerTemplate) {
  std::string bytes;
  const int code = ReadWholeFile(path, kLargestFingerFile, &bytes);
  if (code == kQelSimFileTooLarge) return kQelSimFingerDataInvalid;
  if (code != 0) return code;
  return FingerTemplateOf(bytes, fingerTemplate) ? 0 : kQelSimFingerDataInvalid;
}

}  // namespace

// The photo is written before the fields are delivered; a photo that
// cannot be written fails the read, unless a success is forced.
int QEL_CALL Qel_ReadIDCard(wchar_t* name, wchar_t* sex, wchar_t* nation, wchar_t* birthday,
                            wchar_t* address, wchar_t* cardNumber, wchar_t* issueOrgan,
                            wchar_t* validStart, wchar_t* validEnd, wchar_t* sexCode,
                            wchar_t* nationCode, wchar_t* appendMsg, wchar_t* cardId,
                            const wchar_t* photoPath) {
  return RunNoThrow(0, [&] {
    wchar_t* const fields[kQelCardFieldCount] = {
        name,       sex,      nation,  birthday,   address,   cardNumber, issueOrgan,
        validStart, validEnd, sexCode, nationCode, appendMsg, cardId};
    JournalArguments arguments;
    for (wchar_t* field : fields) {
      arguments.Buffer(field);
    }
    arguments.Text(photoPath);
    LockedSimulator simulator;
    const ForcedResult forced = simulator->Call(QelOperation::ReadIDCard, arguments);
    if (forced.forced && forced.value == 0) return simulator->Answer(forced, 0);
    int code = simulator->data.cardPresent ? 0 : kQelSimNoCard;
    if (code == 0) code = WriteCardPhoto(simulator->data, photoPath);
    const int answer = simulator->Answer(forced, code);
    if (answer != 0) {
      for (int i = 0; i < kQelCardFieldCount; ++i) {
        DeliverText(fields[i], kQelCardFieldCapacity[i], simulator->data.cardFields[i],
                    simulator->TextsUnterminated());
      }
    }
    return answer;
  });
}

// The score of the two images (FaceSimilarity), or the one set for any two.
int QEL_CALL Qel_FaceVertify(const wchar_t* image1, const wchar_t* image2, int* similarity) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Text(image1).Text(image2).OutInt(similarity);
    return Perform(QelOperation::FaceVertify, arguments, [&](Simulator& simulator) {
      int score = simulator.data.similarity;
      if (!simulator.data.similaritySet) {
        Image first, second;
        int code = DecodeImageFile(image1, &first);
        if (code == 0) code = DecodeImageFile(image2, &second);
        if (code != 0) return code;
        score = FaceSimilarity(first, second);
      }
      if (similarity != nullptr) *similarity = score;
      return 0;
    });
  });
}

// Entry index of the codes set for any image, else of the image's own list.
// An entry that is not there answers 0, also under a forced success.
int QEL_CALL Qel_RecognizeBarcode(const wchar_t* imagePath, int index, wchar_t* type,
                                  wchar_t* value) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Text(imagePath).Int(index).Buffer(type).Buffer(value);
    LockedSimulator simulator;
    const ForcedResult forced = simulator->Call(QelOperation::RecognizeBarcode, arguments);
    if (forced.forced && forced.value == 0) return simulator->Answer(forced, 0);
    // Looked at where they are: a query reads one entry.
    const std::vector<SimulatedBarcode>* barcodes = &simulator->data.barcodes;
    int code = 0;
    if (barcodes->empty()) {
      if (imagePath == nullptr || *imagePath == 0) {
        code = kQelSimNoPath;
      } else if (!IsFile(imagePath)) {
        code = kQelSimFileMissing;
      } else {
        barcodes = &simulator->barcodeLists.Of(imagePath);
      }
    }
    if (code == 0 && (index < 0 || static_cast<std::size_t>(index) >= barcodes->size())) {
      code = kQelSimNoBarcode;
    }
    if (code != 0) {
      if (!forced.forced) simulator->Fail(code);
      return 0;
    }
    const SimulatedBarcode& barcode = (*barcodes)[static_cast<std::size_t>(index)];
    const bool unterminated = simulator->TextsUnterminated();
    DeliverText(type, kQelBarcodeTypeCapacity, barcode.type, unterminated);
    DeliverText(value, kQelBarcodeValueCapacity, barcode.value, unterminated);
    return simulator->Answer(forced, 0);
  });
}

// The outcome (the scenario's, 1 by default) reaches the window given to
// Qel_StartDevice as kQelMessageLiveness once timeout milliseconds have
// passed; the caller's thread must pump its messages meanwhile.
int QEL_CALL Qel_StartLivingRecognize(int device, int policy, int timeout) {
  return RunNoThrow(0, [&] {
    return Perform(
        QelOperation::StartLivingRecognize, JournalArguments().Int(device).Int(policy).Int(timeout),
        [&](Simulator& simulator) {
          const int code = simulator.CheckStarted(device);
          if (code != 0) return code;
          if (policy < 0 || policy >= kLivenessPolicies) return kQelSimBadLivenessPolicy;
          if (timeout < 0 || timeout > kLargestLivenessTimeout) {
            return kQelSimBadLivenessTimeout;
          }
          if (simulator.device.videoWindow == nullptr) return kQelSimNoVideoWindow;
          StartLivenessTimer(simulator.device.videoWindow, timeout, simulator.data.livenessOutcome);
          return 0;
        });
  });
}

int QEL_CALL Qel_InitFingerRecognizer() {
  return RunNoThrow(0, [] {
    return Perform(QelOperation::InitFingerRecognizer, JournalArguments(),
                   [](Simulator& simulator) {
                     simulator.device.fingerReaderOpen = true;
                     return 0;
                   });
  });
}

void QEL_CALL Qel_ReleaseFingerRecognizer() {
  RunNoThrow([] {
    LockedSimulator simulator;
    simulator->Note("Qel_ReleaseFingerRecognizer", JournalArguments());
    simulator->device.fingerReaderOpen = false;
  });
}

// Writes the data of the finger on the reader (FingerData.h), made from the
// scenario's seed.
int QEL_CALL Qel_CaptureFinger(const wchar_t* dataPath) {
  return RunNoThrow(0, [&] {
    return Perform(QelOperation::CaptureFinger, JournalArguments().Text(dataPath),
                   [&](Simulator& simulator) {
                     if (!simulator.device.fingerReaderOpen) return kQelSimReaderNotOpen;
                     return WriteWholeFile(dataPath, MakeFingerData(simulator.data.fingerSeed));
                   });
  });
}

int QEL_CALL Qel_MatchFinger(const wchar_t* dataPath1, const wchar_t* dataPath2) {
  return RunNoThrow(0, [&] {
    return Perform(QelOperation::MatchFinger, JournalArguments().Text(dataPath1).Text(dataPath2),
                   [&](Simulator& simulator) {
                     if (!simulator.device.fingerReaderOpen) return kQelSimReaderNotOpen;
                     std::string first, second;
                     int code = ReadFingerTemplate(dataPath1, &first);
                     if (code == 0) code = ReadFingerTemplate(dataPath2, &second);
                     if (code != 0) return code;
                     return first == second ? 0 : kQelSimFingerMismatch;
                   });
  });
}
