#include "bridge/FrameEncoder.h"

#include <cstring>

namespace bridge {
namespace {

// Releases a COM interface when the holder goes.
template <typename Interface>
class Com {
 public:
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  Interface** Out() { return &p_; }
  Interface* operator->() const { return p_; }
  Interface* get() const { return p_; }

 private:
  Interface* p_ = nullptr;
};

const float kJpegQuality = 0.8f;

}  // namespace

FrameEncoder::FrameEncoder() {
  comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                   reinterpret_cast<void**>(&factory_));
}

FrameEncoder::~FrameEncoder() {
  if (factory_ != nullptr) factory_->Release();
  if (comStarted_) CoUninitialize();
}

bool FrameEncoder::Encode(const std::vector<BYTE>& bgrx, int width, int height, std::string* jpeg) {
  if (factory_ == nullptr || bgrx.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return false;
  IStream* memory = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &memory))) return false;
  Com<IWICBitmapEncoder> encoder;
  Com<IWICBitmapFrameEncode> frame;
  Com<IPropertyBag2> options;
  HRESULT hr = factory_->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.Out());
  if (SUCCEEDED(hr)) hr = encoder->Initialize(memory, WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.Out(), options.Out());
  if (SUCCEEDED(hr) && options.get() != nullptr) {
    PROPBAG2 quality = {};
    quality.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = kJpegQuality;
    options->Write(1, &quality, &value);  // an encoder without the option keeps its own
  }
  if (SUCCEEDED(hr)) hr = frame->Initialize(options.get());
  if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr)) {
    const UINT stride = static_cast<UINT>(width) * 4;
    if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGR)) {
      hr = frame->WritePixels(static_cast<UINT>(height), stride,
                              static_cast<UINT>(bgrx.size()), const_cast<BYTE*>(bgrx.data()));
    } else if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
      // The encoder wants 24-bit rows: the fourth byte of each pixel goes.
      const UINT packed = (static_cast<UINT>(width) * 3 + 3) & ~3u;
      std::vector<BYTE> rows(static_cast<size_t>(packed) * static_cast<size_t>(height));
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          std::memcpy(&rows[y * packed + x * 3], &bgrx[(static_cast<size_t>(y) * width + x) * 4], 3);
      hr = frame->WritePixels(static_cast<UINT>(height), packed, static_cast<UINT>(rows.size()),
                              rows.data());
    } else {
      hr = E_NOTIMPL;
    }
  }
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (SUCCEEDED(hr)) {
    HGLOBAL global = nullptr;
    STATSTG stat = {};
    hr = GetHGlobalFromStream(memory, &global);
    if (SUCCEEDED(hr)) hr = memory->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(hr)) {
      const void* data = GlobalLock(global);
      if (data != nullptr) {
        jpeg->assign(static_cast<const char*>(data), static_cast<size_t>(stat.cbSize.QuadPart));
        GlobalUnlock(global);
      } else {
        hr = E_FAIL;
      }
    }
  }
  memory->Release();
  return SUCCEEDED(hr);
}

}  // namespace bridge
