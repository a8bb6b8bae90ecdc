#include "simulator/SampleCard.h"

#include "simulator/GdiPicture.h"
#include "simulator/ImageCodec.h"

namespace {

constexpr int kPhotoWidth = 102;
constexpr int kPhotoHeight = 126;

void Ellipse(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  ::Ellipse(dc, left, top, right, bottom);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

void DrawHolder(HDC dc) {
  RECT all = {0, 0, kPhotoWidth, kPhotoHeight};
  HBRUSH ground = CreateSolidBrush(RGB(236, 240, 244));
  FillRect(dc, &all, ground);
  DeleteObject(ground);
  Ellipse(dc, 8, 96, 94, 170, RGB(38, 44, 64));      // shoulders in a dark jacket
  Ellipse(dc, 40, 78, 62, 104, RGB(222, 180, 150));  // neck
  Ellipse(dc, 26, 22, 76, 90, RGB(232, 192, 162));   // face
  Ellipse(dc, 24, 14, 78, 46, RGB(34, 28, 26));      // hair
  Ellipse(dc, 36, 50, 46, 56, RGB(40, 30, 30));      // eyes
  Ellipse(dc, 56, 50, 66, 56, RGB(40, 30, 30));
  Ellipse(dc, 48, 58, 54, 68, RGB(214, 168, 140));  // nose
  Ellipse(dc, 42, 72, 60, 77, RGB(170, 80, 80));    // mouth
}

}  // namespace

void SampleCardFields(std::wstring (&fields)[kQelCardFieldCount]) {
  fields[kQelCardName] = L"\u738B\u5C0F\u660E";  // 王小明
  fields[kQelCardSex] = L"\u7537";               // 男
  fields[kQelCardNation] = L"\u6C49";            // 汉
  fields[kQelCardBirthday] = L"19900307";
  // 北京市东城区示例大街100号
  fields[kQelCardAddress] =
      L"\u5317\u4EAC\u5E02\u4E1C\u57CE\u533A\u793A\u4F8B\u5927\u8857100\u53F7";
  fields[kQelCardNumber] = L"110101199003071233";  // area, birthday, serial, check digit
  // 北京市公安局东城分局
  fields[kQelCardIssueOrgan] = L"\u5317\u4EAC\u5E02\u516C\u5B89\u5C40\u4E1C\u57CE\u5206\u5C40";
  fields[kQelCardValidStart] = L"20160801";
  fields[kQelCardValidEnd] = L"20360801";
  fields[kQelCardSexCode] = L"1";
  fields[kQelCardNationCode] = L"01";
  fields[kQelCardAppendMsg] = L"";
  fields[kQelCardId] = L"8A3F5C1E9B02D74E";
}

std::string SamplePhotoJpeg() {
  Image photo;
  std::string jpeg;
  if (DrawPicture(kPhotoWidth, kPhotoHeight, DrawHolder, &photo)) {
    EncodeImage(photo, ImageFormat::Jpeg, 90, &jpeg);
  }
  return jpeg;
}
