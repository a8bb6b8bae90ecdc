// Image files through the Windows Imaging Component (WIC): JPEG, PNG, BMP
// and TIFF, whose codecs Windows and Wine both have. Each call works in the
// calling thread's COM apartment, or sets one up for its duration.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "simulator/Image.h"

enum class ImageFormat { None, Jpeg, Png, Bmp, Tiff };

// By the path's extension, in any letter case: .jpg/.jpeg, .png, .bmp,
// .tif/.tiff; None for anything else.
ImageFormat FormatOfPath(const wchar_t* path);

// The file's bytes in the format. jpegQuality 1 to 100. false when WIC
// cannot make them.
bool EncodeImage(const Image& image, ImageFormat format, int jpegQuality, std::string* bytes);

// The frames of a multi-page TIFF, taken from source(index, image) one at a
// time, so that only one is held: 0, the code that source returned for a
// frame it could not give, or kQelSimFileNotWritten.
int EncodeTiffFrames(int count, const std::function<int(int, Image*)>& source, std::string* bytes);

// The first frame of an image file in any format WIC reads: 0, or
// kQelSimNoPath, kQelSimFileMissing, kQelSimImageUnreadable.
int DecodeImageFile(const wchar_t* path, Image* image);
