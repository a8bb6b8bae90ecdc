#include "tools/console/WindowScreenshot.h"

#include <wincodec.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/WindowPixels.h"
#include "tools/console/ComRef.h"

namespace console {
namespace {

// The window's client area as top-down rows of 24-bit BGR pixels, each row
// padded to four bytes, as WIC takes them.
struct Pixels {
  int width = 0;
  int height = 0;
  UINT stride = 0;
  std::vector<BYTE> bytes;
};

bool CaptureClientArea(HWND window, Pixels* pixels, std::string* error) {
  if (!IsWindow(window)) {
    *error = "the plug-in window is gone";
    return false;
  }
  // Pending paints first, so that the picture is not older than the window.
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgrx;
  if (!host::CaptureWindowPixels(window, &width, &height, &bgrx)) {
    RECT client = {};
    GetClientRect(window, &client);
    *error = client.right > client.left && client.bottom > client.top
                 ? "the window's pixels could not be read"
                 : "the plug-in window has no area";
    return false;
  }
  pixels->width = width;
  pixels->height = height;
  pixels->stride = (static_cast<UINT>(width) * 3 + 3) & ~3u;
  pixels->bytes.assign(static_cast<size_t>(pixels->stride) * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = &bgrx[static_cast<size_t>(y) * static_cast<size_t>(width) * 4];
    BYTE* to = &pixels->bytes[static_cast<size_t>(y) * pixels->stride];
    for (int x = 0; x < width; ++x) std::memcpy(to + x * 3, from + x * 4, 3);
  }
  return true;
}

std::string Failed(const char* step, HRESULT result) {
  char code[16];
  wsprintfA(code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string("the PNG encoder failed to ") + step + " (" + code + ")";
}

// `created` tells whether the file was opened for writing, so that a
// failure later on can take it away again.
bool WritePng(const Pixels& pixels, const std::wstring& path, bool* created, std::string* error) {
  *created = false;
  HRESULT hr = S_OK;
  const auto fail = [&](const char* step) {
    *error = Failed(step, hr);
    return false;
  };
  ComRef<IWICImagingFactory> factory;
  hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                        IID_IWICImagingFactory, factory.OutVoid());
  if (FAILED(hr)) return fail("start");
  ComRef<IWICStream> stream;
  hr = factory->CreateStream(stream.Out());
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
  if (FAILED(hr)) return fail("open the file");
  *created = true;
  ComRef<IWICBitmapEncoder> encoder;
  hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out());
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
  if (FAILED(hr)) return fail("begin the file");
  ComRef<IWICBitmapFrameEncode> frame;
  ComRef<IPropertyBag2> options;
  hr = encoder->CreateNewFrame(frame.Out(), options.Out());
  if (SUCCEEDED(hr)) hr = frame->Initialize(options.get());
  if (SUCCEEDED(hr))
    hr = frame->SetSize(static_cast<UINT>(pixels.width), static_cast<UINT>(pixels.height));
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  // The encoder may offer another format instead; the rows are made for this one.
  if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) hr = E_NOTIMPL;
  if (FAILED(hr)) return fail("take 24-bit pixels");
  hr = frame->WritePixels(static_cast<UINT>(pixels.height), pixels.stride,
                          static_cast<UINT>(pixels.bytes.size()),
                          const_cast<BYTE*>(pixels.bytes.data()));
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (FAILED(hr)) return fail("write the picture");
  return true;
}

}  // namespace

bool SaveWindowScreenshot(HWND window, const std::wstring& path, int* width, int* height,
                          std::string* error) {
  Pixels pixels;
  if (!CaptureClientArea(window, &pixels, error)) return false;
  // COM for this thread, unless it has it already (in whichever model).
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool created = false;
  const bool written = WritePng(pixels, path, &created, error);
  if (SUCCEEDED(com)) CoUninitialize();
  if (!written && created) DeleteFileW(path.c_str());  // no half-written picture left behind
  *width = pixels.width;
  *height = pixels.height;
  return written;
}

}  // namespace console
