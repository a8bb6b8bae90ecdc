// Checks the files that the demo leaves in its output folder as files: each
// image decodes to the size the demo asked for, the multi-page files have
// their pages, the video has frames.
// usage: demo_files_check FOLDER   (exit 1 when a check fails)
#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int failures = 0;

void Report(bool ok, const std::wstring& file, const std::string& what) {
  std::printf("%s %ls: %s\n", ok ? "ok  " : "FAIL", file.c_str(), what.c_str());
  if (!ok) ++failures;
}

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t CountOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

struct Picture {
  bool ok = false;
  GUID container = {};
  UINT frames = 0;
  UINT width = 0;
  UINT height = 0;
  bool uniform = true;  // every pixel of the first frame has one colour
};

Picture Decode(IWICImagingFactory* factory, const std::wstring& path) {
  Picture picture;
  IWICBitmapDecoder* decoder = nullptr;
  if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder)))
    return picture;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapSource* pixels = nullptr;
  if (SUCCEEDED(decoder->GetContainerFormat(&picture.container)) &&
      SUCCEEDED(decoder->GetFrameCount(&picture.frames)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(frame->GetSize(&picture.width, &picture.height)) &&
      SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &pixels))) {
    std::string bgra(static_cast<size_t>(picture.width) * picture.height * 4, '\0');
    if (SUCCEEDED(pixels->CopyPixels(nullptr, picture.width * 4, static_cast<UINT>(bgra.size()),
                                     reinterpret_cast<BYTE*>(&bgra[0])))) {
      picture.ok = true;
      for (size_t i = 4; i < bgra.size() && picture.uniform; i += 4)
        picture.uniform = bgra.compare(i, 3, bgra, 0, 3) == 0;
    }
  }
  if (pixels != nullptr) pixels->Release();
  if (frame != nullptr) frame->Release();
  decoder->Release();
  return picture;
}

std::string Size(const Picture& p) {
  return std::to_string(p.width) + "x" + std::to_string(p.height);
}

void CheckImage(IWICImagingFactory* factory, const std::wstring& folder, const std::wstring& name,
                const GUID& container, UINT width, UINT height) {
  const Picture p = Decode(factory, folder + L"\\" + name);
  if (!p.ok) return Report(false, name, "does not decode");
  Report(IsEqualGUID(p.container, container), name, "container format");
  if (width != 0) {
    Report(p.width == width && p.height == height, name,
           Size(p) + ", expected " + std::to_string(width) + "x" + std::to_string(height));
  }
  Report(!p.uniform, name, "has a picture (not one colour)");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::printf("usage: demo_files_check FOLDER\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)))) {
    std::printf("FAIL: no imaging component\n");
    return 1;
  }
  // The demo sets 1280x720 before it captures.
  CheckImage(factory, folder, L"live-video.png", GUID_ContainerFormatPng, 0, 0);
  // Chromium's screenshot of the example page through the bridge.
  CheckImage(factory, folder, L"browser-page.png", GUID_ContainerFormatPng, 1100, 900);
  CheckImage(factory, folder, L"capture-1.jpg", GUID_ContainerFormatJpeg, 1280, 720);
  CheckImage(factory, folder, L"capture-2.png", GUID_ContainerFormatPng, 1280, 720);
  CheckImage(factory, folder, L"capture-3.bmp", GUID_ContainerFormatBmp, 1280, 720);
  CheckImage(factory, folder, L"capture-4.tif", GUID_ContainerFormatTiff, 1280, 720);
  CheckImage(factory, folder, L"merged.jpg", GUID_ContainerFormatJpeg, 2560, 720);
  CheckImage(factory, folder, L"idcard-photo.jpg", GUID_ContainerFormatJpeg, 0, 0);

  const Picture page = Decode(factory, folder + L"\\capture-page.jpg");
  Report(page.ok && page.width * page.height < 1280u * 720u, L"capture-page.jpg",
         "the page cut out of the picture: " + Size(page));

  const Picture tiff = Decode(factory, folder + L"\\pages.tif");
  Report(tiff.ok && tiff.frames == 2, L"pages.tif",
         std::to_string(tiff.frames) + " pages, expected 2");

  const std::string pdf = ReadAll(folder + L"\\pages.pdf");
  const size_t pdfPages = CountOf(pdf, "/Type /Page") - CountOf(pdf, "/Type /Pages");
  Report(pdf.compare(0, 5, "%PDF-") == 0 && pdfPages == 5, L"pages.pdf",
         std::to_string(pdfPages) + " pages, expected 5");

  const std::string avi = ReadAll(folder + L"\\recording.avi");
  unsigned frames = 0;
  const size_t avih = avi.find("avih");
  if (avih != std::string::npos && avih + 8 + 20 <= avi.size())
    std::memcpy(&frames, avi.data() + avih + 8 + 16, 4);  // dwTotalFrames
  Report(avi.compare(0, 4, "RIFF") == 0 && avi.compare(8, 4, "AVI ") == 0 && frames > 0,
         L"recording.avi", std::to_string(frames) + " frames");

  Report(!ReadAll(folder + L"\\finger-1.dat").empty(), L"finger-1.dat", "fingerprint data");

  factory->Release();
  CoUninitialize();
  std::printf("%s\n", failures == 0 ? "all demo files are right" : "some demo files are wrong");
  return failures == 0 ? 0 : 1;
}
