// Operations on image files: combining them, and their Base64 text. The
// simulator reads and writes no files; the Base64 text is the configured one.
#include <algorithm>
#include <climits>
#include <cstring>

#include "commands/sdk/QelCameraInterface.h"
#include "simulator/NoThrow.h"
#include "simulator/Simulator.h"

int QEL_CALL Qel_MakeMultiPageFile(const wchar_t* path, int option1, int option2) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::MakeMultiPageFile,
                      JournalArguments().Text(path).Int(option1).Int(option2));
  });
}

int QEL_CALL Qel_Merge2Images(const wchar_t* image1, const wchar_t* image2,
                              const wchar_t* outputPath, int mode) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::Merge2Images,
                      JournalArguments().Text(image1).Text(image2).Text(outputPath).Int(mode));
  });
}

int QEL_CALL Qel_EncodeBase64(const wchar_t* path, int* length) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Text(path).OutInt(length);
    LockedSimulator simulator;
    const int result = simulator->Call(QelOperation::EncodeBase64, arguments);
    if (result != 0 && length != nullptr) {
      const SimulatedData& data = simulator->data;
      *length = data.base64LengthOverridden
                    ? data.base64Length
                    : static_cast<int>(std::min<std::size_t>(data.base64.size(), INT_MAX));
    }
    return result;
  });
}

// Whatever length Qel_EncodeBase64 reported, the caller's buffer holds
// length + 1 bytes: at most length bytes of the text and a terminator.
int QEL_CALL Qel_GetBase64String(char* buffer, int length) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Buffer(buffer).Int(length);
    LockedSimulator simulator;
    const int result = simulator->Call(QelOperation::GetBase64String, arguments);
    if (length < 0) {
      return 0;
    }
    if (result != 0 && buffer != nullptr) {
      const std::string& text = simulator->data.base64;
      const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(length));
      std::memcpy(buffer, text.data(), copied);
      buffer[copied] = 0;
    }
    return result;
  });
}
