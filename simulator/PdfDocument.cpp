#include "simulator/PdfDocument.h"

#include <cstdio>

namespace {

constexpr double kPointsPerPixel = 72.0 / 150.0;

class PdfText {
 public:
  // Objects are numbered from 1 in the order they are begun.
  void BeginObject() {
    offsets_.push_back(bytes_.size());
    bytes_ += std::to_string(offsets_.size()) + " 0 obj\n";
  }
  void EndObject() { bytes_ += "\nendobj\n"; }
  void Add(const std::string& text) { bytes_ += text; }
  std::size_t objects() const { return offsets_.size(); }

  std::string Finish(int catalog) {
    const std::size_t xref = bytes_.size();
    bytes_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets_) {
      char entry[24];
      std::snprintf(entry, sizeof entry, "%010lu 00000 n \n", static_cast<unsigned long>(offset));
      bytes_ += entry;
    }
    bytes_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " +
              std::to_string(catalog) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return bytes_;
  }

 private:
  std::string bytes_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets_;
};

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

std::string MakePdfDocument(const std::vector<PdfPage>& pages) {
  // 1: catalog, 2: page tree, then three objects a page: page, content, image.
  PdfText pdf;
  pdf.BeginObject();
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.EndObject();
  pdf.BeginObject();
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    kids += (i == 0 ? "" : " ") + std::to_string(3 + 3 * i) + " 0 R";
  }
  pdf.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  pdf.EndObject();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PdfPage& page = pages[i];
    const std::string width = Number(page.width * kPointsPerPixel);
    const std::string height = Number(page.height * kPointsPerPixel);
    const std::string content = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q";
    pdf.BeginObject();
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height +
            "] /Resources << /XObject << /Im0 " + std::to_string(5 + 3 * i) +
            " 0 R >> >> /Contents " + std::to_string(4 + 3 * i) + " 0 R >>");
    pdf.EndObject();
    pdf.BeginObject();
    pdf.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
            "\nendstream");
    pdf.EndObject();
    pdf.BeginObject();
    pdf.Add("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.width) + " /Height " +
            std::to_string(page.height) +
            " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
            std::to_string(page.jpeg.size()) + " >>\nstream\n");
    pdf.Add(page.jpeg);
    pdf.Add("\nendstream");
    pdf.EndObject();
  }
  return pdf.Finish(1);
}
