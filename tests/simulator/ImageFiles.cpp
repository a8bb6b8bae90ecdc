#include "ImageFiles.h"

#include <objbase.h>

#include <set>

namespace {

class Apartment {
 public:
  Apartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~Apartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

template <typename T>
void Release(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

}  // namespace

ImageFile InspectImage(const std::wstring& path) {
  Apartment apartment;
  ImageFile file;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) ||
      FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder))) {
    Release(factory);
    return file;
  }
  UINT count = 0;
  decoder->GetContainerFormat(&file.container);
  decoder->GetFrameCount(&count);
  file.decoded = count > 0;
  for (UINT i = 0; i < count; ++i) {
    IWICBitmapFrameDecode* frame = nullptr;
    UINT width = 0, height = 0;
    if (FAILED(decoder->GetFrame(i, &frame)) || FAILED(frame->GetSize(&width, &height))) {
      file.decoded = false;
      Release(frame);
      break;
    }
    file.frames.push_back({width, height});
    if (i == 0) {
      IWICFormatConverter* converter = nullptr;
      file.pixels.assign(static_cast<std::size_t>(width) * height, 0);
      if (FAILED(factory->CreateFormatConverter(&converter)) ||
          FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                       nullptr, 0, WICBitmapPaletteTypeCustom)) ||
          FAILED(converter->CopyPixels(nullptr, width * 4,
                                       static_cast<UINT>(file.pixels.size() * 4),
                                       reinterpret_cast<BYTE*>(file.pixels.data())))) {
        file.decoded = false;
      }
      for (std::uint32_t& pixel : file.pixels) pixel &= 0xFFFFFF;
      Release(converter);
    }
    Release(frame);
  }
  Release(decoder);
  Release(factory);
  return file;
}

bool WriteTestImage(const std::wstring& path, int width, int height,
                    std::uint32_t (*colour)(int x, int y)) {
  Apartment apartment;
  const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, L".png") == 0;
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IPropertyBag2* options = nullptr;
  std::vector<BYTE> pixels(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour(x, y);
      BYTE* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<BYTE>(c);
      p[1] = static_cast<BYTE>(c >> 8);
      p[2] = static_cast<BYTE>(c >> 16);
    }
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  const bool ok =
      SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
      SUCCEEDED(factory->CreateEncoder(png ? GUID_ContainerFormatPng : GUID_ContainerFormatBmp,
                                       nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, &options)) &&
      SUCCEEDED(frame->Initialize(options)) && SUCCEEDED(frame->SetSize(width, height)) &&
      SUCCEEDED(frame->SetPixelFormat(&format)) &&
      SUCCEEDED(
          frame->WritePixels(height, width * 3, static_cast<UINT>(pixels.size()), pixels.data())) &&
      SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  Release(options);
  Release(frame);
  Release(encoder);
  Release(stream);
  Release(factory);
  return ok;
}

std::size_t DistinctColours(const std::vector<std::uint32_t>& pixels, std::size_t limit) {
  std::set<std::uint32_t> seen;
  for (std::uint32_t pixel : pixels) {
    seen.insert(pixel);
    if (seen.size() >= limit) break;
  }
  return seen.size();
}
