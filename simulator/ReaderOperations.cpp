// The readers attached to the camera: identity cards, faces, barcodes,
// liveness and fingerprints. They deliver the configured data. Qel_ReadIDCard
// writes a photo file only when QelSim_SetCardPhoto gave one; no liveness
// message follows Qel_StartLivingRecognize; other paths are journaled only.
#include "commands/sdk/QelCameraInterface.h"
#include "simulator/CardPhoto.h"
#include "simulator/NoThrow.h"
#include "simulator/Simulator.h"
#include "simulator/TextDelivery.h"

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
    const int result = simulator->Call(QelOperation::ReadIDCard, arguments);
    if (result != 0 && !WriteCardPhoto(simulator->data, photoPath)) {
      return 0;
    }
    if (result != 0) {
      for (int i = 0; i < kQelCardFieldCount; ++i) {
        DeliverText(fields[i], kQelCardFieldCapacity[i], simulator->data.cardFields[i],
                    simulator->TextsUnterminated());
      }
    }
    return result;
  });
}

int QEL_CALL Qel_FaceVertify(const wchar_t* image1, const wchar_t* image2, int* similarity) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Text(image1).Text(image2).OutInt(similarity);
    LockedSimulator simulator;
    const int result = simulator->Call(QelOperation::FaceVertify, arguments);
    if (result != 0 && similarity != nullptr) {
      *similarity = simulator->data.similarity;
    }
    return result;
  });
}

// An entry is answered with the (non-zero) result; a result of 0 or an index
// outside the list answers 0 and writes nothing.
int QEL_CALL Qel_RecognizeBarcode(const wchar_t* imagePath, int index, wchar_t* type,
                                  wchar_t* value) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Text(imagePath).Int(index).Buffer(type).Buffer(value);
    LockedSimulator simulator;
    const int result = simulator->Call(QelOperation::RecognizeBarcode, arguments);
    const auto& barcodes = simulator->data.barcodes;
    if (result == 0 || index < 0 || static_cast<std::size_t>(index) >= barcodes.size()) {
      return 0;
    }
    const bool unterminated = simulator->TextsUnterminated();
    DeliverText(type, kQelBarcodeTypeCapacity, barcodes[index].type, unterminated);
    DeliverText(value, kQelBarcodeValueCapacity, barcodes[index].value, unterminated);
    return result;
  });
}

int QEL_CALL Qel_StartLivingRecognize(int device, int policy, int timeout) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::StartLivingRecognize,
                      JournalArguments().Int(device).Int(policy).Int(timeout));
  });
}

int QEL_CALL Qel_InitFingerRecognizer() {
  return RunNoThrow(
      0, [] { return AnswerCall(QelOperation::InitFingerRecognizer, JournalArguments()); });
}

void QEL_CALL Qel_ReleaseFingerRecognizer() {
  RunNoThrow([] { LockedSimulator()->Note("Qel_ReleaseFingerRecognizer", JournalArguments()); });
}

int QEL_CALL Qel_CaptureFinger(const wchar_t* dataPath) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::CaptureFinger, JournalArguments().Text(dataPath));
  });
}

int QEL_CALL Qel_MatchFinger(const wchar_t* dataPath1, const wchar_t* dataPath2) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::MatchFinger,
                      JournalArguments().Text(dataPath1).Text(dataPath2));
  });
}
