// The codes "printed" on an image: listed in a text file beside it, named
// as the image with ".codes" added ("page.jpg.codes"), UTF-8, one code a
// line as "TYPE value" (the type up to the first blank, the value after the
// blanks that follow). Blank lines and lines starting with '#' are skipped.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct SimulatedBarcode {
  std::wstring type;
  std::wstring value;
};

// One "TYPE value" line (CR LF removed); false for a line to skip.
bool ParseBarcodeLine(const std::wstring& line, SimulatedBarcode* barcode);
// UTF-8 bytes (a byte-order mark skipped) as wide text.
std::wstring Utf8Text(const std::string& bytes);
// The codes listed for the image, none when it has no list.
std::vector<SimulatedBarcode> BarcodesOfImage(const wchar_t* imagePath);

// The codes of the image whose list was read last, kept while its list
// file stays as it was (the same size and write time): a recognition asks
// for its codes one index at a time, and each query would read the whole
// list again.
class BarcodeListCache {
 public:
  // The codes listed for the image, none when it has no list.
  const std::vector<SimulatedBarcode>& Of(const wchar_t* imagePath);

 private:
  bool valid_ = false;
  std::wstring listPath_;
  WIN32_FILE_ATTRIBUTE_DATA listFile_ = {};
  std::vector<SimulatedBarcode> codes_;
};
