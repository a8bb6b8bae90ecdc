// Operations on image files: the multi-page file of the captures, two
// images merged into one, and a file's Base64 text.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cwctype>

#include "commands/sdk/QelCameraInterface.h"
#include "simulator/Base64Text.h"
#include "simulator/Files.h"
#include "simulator/ImageCodec.h"
#include "simulator/NoThrow.h"
#include "simulator/PdfDocument.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorControl.h"

namespace {

constexpr std::size_t kLargestEncodedFile = 64u << 20;

enum class MultiPageFormat { None, Pdf, Tiff };

MultiPageFormat MultiPageFormatOf(const wchar_t* path) {
  std::wstring extension = ExtensionOf(path);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  if (extension == L".pdf") return MultiPageFormat::Pdf;
  return FormatOfPath(path) == ImageFormat::Tiff ? MultiPageFormat::Tiff : MultiPageFormat::None;
}

// option1: 0 pages in the order captured, 1 the last capture first.
// option2: 0 the captured files stay, 1 they are deleted once the file is
// written. The list of captures starts again after a file is made. A
// capture that can no longer be read fails the call and leaves the list.
int MakeMultiPageFile(Simulator& simulator, const wchar_t* path, int order, int sources) {
  if (order < 0 || order > 1 || sources < 0 || sources > 1) return kQelSimBadMultiPageOption;
  if (path == nullptr || *path == 0) return kQelSimNoPath;
  const MultiPageFormat format = MultiPageFormatOf(path);
  if (format == MultiPageFormat::None) return kQelSimUnsupportedFileType;
  int code = CheckOutputPath(path);
  if (code != 0) return code;
  std::vector<std::wstring>& captured = simulator.device.capturedImages;
  if (captured.empty()) return kQelSimNothingCaptured;
  std::vector<std::wstring> pages = captured;
  if (order == 1) std::reverse(pages.begin(), pages.end());
  const int quality = simulator.device.settings.imageProperties[kImageJpegQuality];
  std::size_t failedPage = pages.size();
  auto decode = [&](std::size_t index, Image* picture) {
    const int decoded = DecodeImageFile(pages[index].c_str(), picture);
    if (decoded != 0) failedPage = index;
    return decoded;
  };
  std::string bytes;
  if (format == MultiPageFormat::Tiff) {
    code = EncodeTiffFrames(
        static_cast<int>(pages.size()),
        [&](int index, Image* frame) { return decode(index, frame); }, &bytes);
  } else {
    std::vector<PdfPage> pdfPages;
    for (std::size_t index = 0; index < pages.size() && code == 0; ++index) {
      Image picture;
      code = decode(index, &picture);
      PdfPage pdfPage{std::string(), picture.width, picture.height};
      if (code == 0 && !EncodeImage(picture, ImageFormat::Jpeg, quality, &pdfPage.jpeg)) {
        code = kQelSimFileNotWritten;
      }
      pdfPages.push_back(std::move(pdfPage));
    }
    if (code == 0) bytes = MakePdfDocument(pdfPages);
  }
  if (failedPage < pages.size()) {
    captured.erase(std::find(captured.begin(), captured.end(), pages[failedPage]));
  }
  if (code == 0) code = WriteWholeFile(path, bytes);
  if (code != 0) return code;
  const std::wstring written = FullPath(path);
  if (sources == 1) {
    for (const std::wstring& page : pages) {
      if (lstrcmpiW(page.c_str(), written.c_str()) != 0) DeleteFileW(page.c_str());
    }
  }
  captured.clear();
  return 0;
}

// mode 0: side by side, the first on the left; 1: one above the other, the
// first on top.
int MergeImages(Simulator& simulator, const wchar_t* first, const wchar_t* second,
                const wchar_t* output, int mode) {
  if (mode != 0 && mode != 1) return kQelSimBadMergeMode;
  if (output == nullptr || *output == 0) return kQelSimNoPath;
  const ImageFormat format = FormatOfPath(output);
  if (format == ImageFormat::None) return kQelSimUnsupportedFileType;
  int code = CheckOutputPath(output);
  if (code != 0) return code;
  Image left, right;
  code = DecodeImageFile(first, &left);
  if (code == 0) code = DecodeImageFile(second, &right);
  if (code != 0) return code;
  const Image merged = Combine(left, right, mode == 0);
  std::string bytes;
  if (merged.empty() ||
      !EncodeImage(merged, format, simulator.device.settings.imageProperties[kImageJpegQuality],
                   &bytes)) {
    return kQelSimFileNotWritten;
  }
  return WriteWholeFile(output, bytes);
}

}  // namespace

int QEL_CALL Qel_MakeMultiPageFile(const wchar_t* path, int option1, int option2) {
  return RunNoThrow(0, [&] {
    return Perform(
        QelOperation::MakeMultiPageFile, JournalArguments().Text(path).Int(option1).Int(option2),
        [&](Simulator& simulator) { return MakeMultiPageFile(simulator, path, option1, option2); });
  });
}

int QEL_CALL Qel_Merge2Images(const wchar_t* image1, const wchar_t* image2,
                              const wchar_t* outputPath, int mode) {
  return RunNoThrow(0, [&] {
    return Perform(QelOperation::Merge2Images,
                   JournalArguments().Text(image1).Text(image2).Text(outputPath).Int(mode),
                   [&](Simulator& simulator) {
                     return MergeImages(simulator, image1, image2, outputPath, mode);
                   });
  });
}

// The file is read unless a Base64 text was set; a file that cannot be
// read leaves the empty text to deliver.
int QEL_CALL Qel_EncodeBase64(const wchar_t* path, int* length) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Text(path).OutInt(length);
    LockedSimulator simulator;
    const ForcedResult forced = simulator->Call(QelOperation::EncodeBase64, arguments);
    if (forced.forced && forced.value == 0) return simulator->Answer(forced, 0);
    SimulatedData& data = simulator->data;
    int code = 0;
    if (!data.base64Set) {
      std::string bytes;
      code = ReadWholeFile(path, kLargestEncodedFile, &bytes);
      data.base64 = code == 0 ? Base64Lines(bytes) : std::string();
    }
    const int answer = simulator->Answer(forced, code);
    if (answer != 0 && length != nullptr) {
      *length = data.base64LengthOverridden
                    ? data.base64Length
                    : static_cast<int>(std::min<std::size_t>(data.base64.size(), INT_MAX));
    }
    return answer;
  });
}

// Whatever length Qel_EncodeBase64 reported, the caller's buffer holds
// length + 1 bytes: at most length bytes of the text and a terminator.
int QEL_CALL Qel_GetBase64String(char* buffer, int length) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Buffer(buffer).Int(length);
    LockedSimulator simulator;
    const ForcedResult forced = simulator->Call(QelOperation::GetBase64String, arguments);
    if (length < 0) {
      return 0;
    }
    const int answer = simulator->Answer(forced, 0);
    if (answer != 0 && buffer != nullptr) {
      const std::string& text = simulator->data.base64;
      const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(length));
      std::memcpy(buffer, text.data(), copied);
      buffer[copied] = 0;
    }
    return answer;
  });
}
