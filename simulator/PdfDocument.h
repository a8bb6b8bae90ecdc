// A PDF file of one page per picture, each picture a JPEG shown across its
// whole page (DCTDecode image XObjects), written as the text format it is.
#pragma once

#include <string>
#include <vector>

struct PdfPage {
  std::string jpeg;  // 8-bit colour (three components)
  int width;         // the picture's pixels
  int height;
};

// The file's bytes; pages are sized for 150 pixels an inch.
std::string MakePdfDocument(const std::vector<PdfPage>& pages);
