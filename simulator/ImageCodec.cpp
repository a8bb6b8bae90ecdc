/*
 * Turns pictures into image files in memory and image files back into pictures, through the
 * Windows Imaging Component. EncodeImage and EncodeTiffFrames share Encoding, which has to be used
 * in order: construct, Add for each frame, then Finish, which commits the encoder and copies its
 * stream into the caller's string. Decoding goes straight from a path to an Image. Each call opens
 * COM for itself and releases its objects before closing it.
 */
#include "simulator/ImageCodec.h"

#include <objbase.h>
#include <wincodec.h>

#include <cwctype>

#include "simulator/Files.h"
#include "simulator/SimulatorControl.h"

namespace {

// Holds one reference to a COM object.
template <typename Interface>
class ComPointer {
 public:
  ComPointer() = default;
  // A copy would release the same reference twice.
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  ~ComPointer() {
    if (object_ != nullptr) object_->Release();
  }
  // For calls that hand back a new reference. It doesn't release one already held, so it should be
  // used on an empty holder only.
  Interface** out() { return &object_; }
  Interface* operator->() const { return object_; }
  Interface* get() const { return object_; }

 private:
  Interface* object_ = nullptr;
};

// COM for the duration of one call, unless the thread has an apartment
// already (then RPC_E_CHANGED_MODE, and WIC works in that one).
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    // S_FALSE, given when the thread has such an apartment already, is a success too and needs its
    // own CoUninitialize; a failed call must not be balanced.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

// COM has to be open on this thread, so callers make a ComApartment first.
bool CreateFactory(ComPointer<IWICImagingFactory>* factory) {
  return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory->out())));
}

const GUID& ContainerOf(ImageFormat format) {
  switch (format) {
    case ImageFormat::Jpeg:
      return GUID_ContainerFormatJpeg;
    case ImageFormat::Png:
      return GUID_ContainerFormatPng;
    case ImageFormat::Bmp:
      return GUID_ContainerFormatBmp;
    // None would also land here, but Encoding turns it down before asking.
    default:
      return GUID_ContainerFormatTiff;
  }
}

// WIC expects this order: options set before Initialize, then size and pixel format, then the
// rows, then Commit. Any failure but that of the quality option ends the frame with false.
bool WriteFrame(IWICBitmapEncoder* encoder, const Image& image, ImageFormat format,
                int jpegQuality) {
  ComPointer<IWICBitmapFrameEncode> frame;
  ComPointer<IPropertyBag2> options;
  if (FAILED(encoder->CreateNewFrame(frame.out(), options.out()))) return false;
  if (format == ImageFormat::Jpeg && options.get() != nullptr) {
    PROPBAG2 option = {};
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    // WIC takes the quality as 0 to 1, so 90 becomes 0.9.
    value.fltVal = static_cast<float>(jpegQuality) / 100.0f;
    options->Write(1, &option, &value);  // the encoder's default quality serves otherwise
  }
  if (FAILED(frame->Initialize(options.get())) ||
      FAILED(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height)))) {
    return false;
  }
  WICPixelFormatGUID pixelFormat = GUID_WICPixelFormat24bppBGR;
  if (FAILED(frame->SetPixelFormat(&pixelFormat)) ||
      !IsEqualGUID(pixelFormat, GUID_WICPixelFormat24bppBGR)) {
    return false;
  }
  // Row by row, so that a large picture needs no second copy of itself.
  const UINT stride = static_cast<UINT>(image.width) * 3;
  std::vector<BYTE> row(stride);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t pixel = image.at(x, y);
      // Blue is the lowest byte of a pixel and comes first in the row; the fourth byte is dropped.
      row[3 * x] = static_cast<BYTE>(pixel);
      row[3 * x + 1] = static_cast<BYTE>(pixel >> 8);
      row[3 * x + 2] = static_cast<BYTE>(pixel >> 16);
    }
    if (FAILED(frame->WritePixels(1, stride, stride, row.data()))) return false;
  }
  return SUCCEEDED(frame->Commit());
}

bool StreamBytes(IStream* stream, std::string* bytes) {
  STATSTG status = {};
  if (FAILED(stream->Stat(&status, STATFLAG_NONAME)) || status.cbSize.HighPart != 0) return false;
  LARGE_INTEGER start = {};
  // Encoding leaves the stream's position behind the data, so reading has to begin again at the
  // start.
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
  bytes->assign(status.cbSize.LowPart, '\0');
  ULONG read = 0;
  // An empty stream succeeds without a read, and a short read counts as failure.
  return bytes->empty() || (SUCCEEDED(stream->Read(&(*bytes)[0], status.cbSize.LowPart, &read)) &&
                            read == status.cbSize.LowPart);
}

}  // namespace

ImageFormat FormatOfPath(const wchar_t* path) {
  std::wstring extension = ExtensionOf(path);
  // Lowered first, so that "PHOTO.JPG" is recognised; a null path or one without an extension
  // gives None.
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  if (extension == L".jpg" || extension == L".jpeg") return ImageFormat::Jpeg;
  if (extension == L".png") return ImageFormat::Png;
  if (extension == L".bmp") return ImageFormat::Bmp;
  if (extension == L".tif" || extension == L".tiff") return ImageFormat::Tiff;
  return ImageFormat::None;
}

namespace {

// One file being encoded into memory, frame by frame.
class Encoding {
 public:
  explicit Encoding(ImageFormat format) : format_(format) {
    // Each step needs the one before it, and the chain stops at the first failure. The constructor
    // reports nothing itself: ready_ stays false and Add and Finish then fail.
    ready_ = format != ImageFormat::None && CreateFactory(&factory_) &&
             SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream_.out())) &&
             SUCCEEDED(factory_->CreateEncoder(ContainerOf(format), nullptr, encoder_.out())) &&
             SUCCEEDED(encoder_->Initialize(stream_.get(), WICBitmapEncoderNoCache));
  }
  bool Add(const Image& frame, int jpegQuality) {
    // A failure sticks: after one bad or empty frame, later frames are refused and Finish gives no
    // file.
    ready_ = ready_ && !frame.empty() && WriteFrame(encoder_.get(), frame, format_, jpegQuality);
    return ready_;
  }
  bool Finish(std::string* bytes) {
    return ready_ && SUCCEEDED(encoder_->Commit()) && StreamBytes(stream_.get(), bytes);
  }

 private:
  // Members are destroyed in reverse order, so the interfaces below are released while COM is
  // still open.
  ComApartment apartment_;  // first in, last out
  ImageFormat format_;
  ComPointer<IWICImagingFactory> factory_;
  ComPointer<IStream> stream_;
  ComPointer<IWICBitmapEncoder> encoder_;
  bool ready_ = false;
};

}  // namespace

bool EncodeImage(const Image& image, ImageFormat format, int jpegQuality, std::string* bytes) {
  Encoding encoding(format);
  return encoding.Add(image, jpegQuality) && encoding.Finish(bytes);
}

// Frames are fetched one at a time, so only one uncompressed page is held here. A code other than
// 0 from source ends the work and is passed on, with bytes untouched.
int EncodeTiffFrames(int count, const std::function<int(int, Image*)>& source, std::string* bytes) {
  Encoding encoding(ImageFormat::Tiff);
  for (int index = 0; index < count; ++index) {
    Image frame;
    const int code = source(index, &frame);
    if (code != 0) return code;
    // The quality is ignored for TIFF.
    if (!encoding.Add(frame, 100)) return kQelSimFileNotWritten;
  }
  return count > 0 && encoding.Finish(bytes) ? 0 : kQelSimFileNotWritten;
}

int DecodeImageFile(const wchar_t* path, Image* image) {
  if (path == nullptr || *path == 0) return kQelSimNoPath;
  if (!IsFile(path)) return kQelSimFileMissing;
  // Declared before the COM pointers so that it outlives them.
  ComApartment apartment;
  ComPointer<IWICImagingFactory> factory;
  ComPointer<IWICBitmapDecoder> decoder;
  ComPointer<IWICBitmapFrameDecode> frame;
  ComPointer<IWICFormatConverter> converter;
  UINT width = 0, height = 0;
  // Only the first frame is read. The width limit keeps width * 4, the bytes in a row, within
  // range, and Allocate must come before CopyPixels, which writes into its pixels. A failure at
  // any step empties the image.
  if (!CreateFactory(&factory) ||
      FAILED(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, decoder.out())) ||
      FAILED(decoder->GetFrame(0, frame.out())) || FAILED(frame->GetSize(&width, &height)) ||
      width == 0 || height == 0 || width > 0x7FFFFFFF / 4 || height > 0x7FFFFFFF ||
      !image->Allocate(static_cast<int>(width), static_cast<int>(height)) ||
      FAILED(factory->CreateFormatConverter(converter.out())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR,
                                   WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(image->pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(image->pixels.data())))) {
    image->Allocate(0, 0);
    return kQelSimImageUnreadable;
  }
  // The converter's fourth byte carries no colour, and clearing it keeps pixels comparable as
  // plain values.
  for (std::uint32_t& pixel : image->pixels) pixel &= 0xFFFFFF;
  return 0;
}
