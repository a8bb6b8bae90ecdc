#include "simulator/BarcodeList.h"

#include <windows.h>

#include "simulator/Files.h"

namespace {

constexpr std::size_t kLargestList = 1u << 20;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring ListPath(const wchar_t* imagePath) { return std::wstring(imagePath) + L".codes"; }

bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
         CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0 &&
         CompareFileTime(&a.ftCreationTime, &b.ftCreationTime) == 0;
}

}  // namespace

std::wstring Utf8Text(const std::string& bytes) {
  std::size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (bytes.size() <= start) return std::wstring();
  const int size = static_cast<int>(bytes.size() - start);
  const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start, size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(units), L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start, size, &text[0], units);
  return text;
}

bool ParseBarcodeLine(const std::wstring& line, SimulatedBarcode* barcode) {
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  std::size_t end = line.size();
  while (end > start && (IsBlank(line[end - 1]) || line[end - 1] == L'\r')) --end;
  if (start == end || line[start] == L'#') return false;
  std::size_t typeEnd = start;
  while (typeEnd < end && !IsBlank(line[typeEnd])) ++typeEnd;
  std::size_t valueStart = typeEnd;
  while (valueStart < end && IsBlank(line[valueStart])) ++valueStart;
  barcode->type = line.substr(start, typeEnd - start);
  barcode->value = line.substr(valueStart, end - valueStart);
  return true;
}

std::vector<SimulatedBarcode> BarcodesOfImage(const wchar_t* imagePath) {
  std::vector<SimulatedBarcode> barcodes;
  std::string bytes;
  if (ReadWholeFile(ListPath(imagePath).c_str(), kLargestList, &bytes) != 0) {
    return barcodes;
  }
  const std::wstring text = Utf8Text(bytes);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    SimulatedBarcode barcode;
    if (ParseBarcodeLine(text.substr(start, end - start), &barcode)) {
      barcodes.push_back(std::move(barcode));
    }
    start = end + 1;
  }
  return barcodes;
}

const std::vector<SimulatedBarcode>& BarcodeListCache::Of(const wchar_t* imagePath) {
  const std::wstring listPath = ListPath(imagePath);
  WIN32_FILE_ATTRIBUTE_DATA listFile = {};
  if (!GetFileAttributesExW(listPath.c_str(), GetFileExInfoStandard, &listFile)) {
    valid_ = false;
    codes_.clear();
    return codes_;
  }
  if (!valid_ || listPath != listPath_ || !SameFile(listFile, listFile_)) {
    codes_ = BarcodesOfImage(imagePath);
    listPath_ = listPath;
    listFile_ = listFile;
    valid_ = true;
  }
  return codes_;
}
