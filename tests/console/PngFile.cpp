#include "tests/console/PngFile.h"

#include <wincodec.h>

#include "tools/console/ComRef.h"

using console::ComRef;

COLORREF DecodedPng::PixelAt(unsigned x, unsigned y) const {
  const size_t at = (static_cast<size_t>(y) * width + x) * 4;
  return RGB(bgra[at + 2], bgra[at + 1], bgra[at]);
}

namespace {

DecodedPng Decode(IWICImagingFactory* factory, const std::wstring& path) {
  DecodedPng png;
  ComRef<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, decoder.Out()))) {
    png.error = "no decoder takes the file";
    return png;
  }
  GUID container = {};
  if (FAILED(decoder->GetContainerFormat(&container)) ||
      !IsEqualGUID(container, GUID_ContainerFormatPng)) {
    png.error = "the file is not a PNG";
    return png;
  }
  ComRef<IWICBitmapFrameDecode> frame;
  ComRef<IWICBitmapSource> converted;
  if (FAILED(decoder->GetFrame(0, frame.Out())) ||
      FAILED(frame->GetSize(&png.width, &png.height)) ||
      FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), converted.Out()))) {
    png.error = "the picture cannot be read";
    return png;
  }
  png.bgra.resize(static_cast<size_t>(png.width) * png.height * 4);
  if (FAILED(converted->CopyPixels(nullptr, png.width * 4, static_cast<UINT>(png.bgra.size()),
                                   png.bgra.data()))) {
    png.error = "the pixels cannot be read";
    return png;
  }
  png.ok = true;
  return png;
}

}  // namespace

DecodedPng DecodePng(const std::wstring& path) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  DecodedPng png;
  {
    ComRef<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, factory.OutVoid())))
      png.error = "no imaging component";
    else
      png = Decode(factory.get(), path);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return png;
}
