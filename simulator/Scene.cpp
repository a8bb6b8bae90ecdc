#include "simulator/Scene.h"

#include "simulator/LatinFont.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "simulator/GdiPicture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Drawing in units of a hundredth of the frame's height, so that the scene
// looks the same at every resolution.
class Canvas {
 public:
  Canvas(HDC dc, int width, int height) : dc_(dc), width_(width), unit_(height / 100.0) {}

  int width() const { return width_; }
  int At(double units) const { return static_cast<int>(std::lround(units * unit_)); }
  double unit() const { return unit_; }

  void Fill(const RECT& area, COLORREF colour) const {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc_, &area, brush);
    DeleteObject(brush);
  }
  void Ellipse(int left, int top, int right, int bottom, COLORREF fill, COLORREF edge,
               int edgeWidth) const {
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, edgeWidth, edge);
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    HGDIOBJ oldPen = SelectObject(dc_, pen);
    ::Ellipse(dc_, left, top, right, bottom);
    SelectObject(dc_, oldBrush);
    SelectObject(dc_, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
  }
  void Line(int x1, int y1, int x2, int y2, COLORREF colour, int penWidth) const {
    HPEN pen = CreatePen(PS_SOLID, penWidth, colour);
    HGDIOBJ old = SelectObject(dc_, pen);
    MoveToEx(dc_, x1, y1, nullptr);
    LineTo(dc_, x2, y2);
    SelectObject(dc_, old);
    DeleteObject(pen);
  }
  void Polyline(const POINT* points, int count, COLORREF colour, int penWidth) const {
    HPEN pen = CreatePen(PS_SOLID, penWidth, colour);
    HGDIOBJ old = SelectObject(dc_, pen);
    ::Polyline(dc_, points, count);
    SelectObject(dc_, old);
    DeleteObject(pen);
  }
  void Text(int x, int y, const wchar_t* text, double heightUnits, bool bold, COLORREF colour,
            UINT align = TA_LEFT | TA_TOP) const {
    HFONT font = CreateLatinFont(std::max(1, At(heightUnits)), bold);
    HGDIOBJ old = SelectObject(dc_, font);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, colour);
    SetTextAlign(dc_, align);
    TextOutW(dc_, x, y, text, static_cast<int>(std::wcslen(text)));
    SelectObject(dc_, old);
    DeleteObject(font);
  }

 private:
  HDC dc_;
  int width_;
  double unit_;
};

void DrawDesk(const Canvas& canvas, int height) {
  canvas.Fill(RECT{0, 0, canvas.width(), height}, RGB(150, 105, 66));
  // Wood grain: gently waving darker lines across the desk.
  POINT grain[33];
  for (int line = 0; line < 24; ++line) {
    const double y = (line + 0.5) * 100.0 / 24;
    for (int i = 0; i <= 32; ++i) {
      const double x = canvas.width() * i / 32.0;
      grain[i] = POINT{static_cast<LONG>(x),
                       canvas.At(y + 0.8 * std::sin(x / canvas.unit() / 9.0 + line * 1.7))};
    }
    canvas.Polyline(grain, 33, line % 3 == 0 ? RGB(122, 84, 50) : RGB(138, 96, 58),
                    std::max(1, canvas.At(0.25)));
  }
}

void DrawPage(const Canvas& canvas, const RECT& page) {
  const int shadow = std::max(1, canvas.At(0.9));
  canvas.Fill(
      RECT{page.left + shadow, page.top + shadow, page.right + shadow, page.bottom + shadow},
      RGB(92, 62, 38));
  canvas.Fill(page, RGB(252, 251, 246));
  const int margin = (page.right - page.left) / 12;
  const int left = page.left + margin;
  const int right = page.right - margin;
  canvas.Text(left, page.top + canvas.At(4), L"SAMPLE DOCUMENT", 4.2, true, RGB(20, 40, 90));
  canvas.Text(left, page.top + canvas.At(9.5), L"Virtual document camera - test page", 2.0, false,
              RGB(90, 90, 90));
  canvas.Line(left, page.top + canvas.At(13), right, page.top + canvas.At(13), RGB(20, 40, 90),
              std::max(1, canvas.At(0.3)));
  // Paragraphs of "text": grey bars of lengths that look like sentences.
  unsigned state = 12345;
  int y = page.top + canvas.At(16);
  for (int line = 0; line < 16; ++line) {
    state = state * 1103515245u + 12345u;
    const bool lastOfParagraph = line % 5 == 4;
    const int length = (right - left) *
                       (lastOfParagraph ? 40 + (state >> 16) % 30 : 88 + (state >> 16) % 12) / 100;
    canvas.Fill(RECT{left, y, left + length, y + std::max(1, canvas.At(0.9))}, RGB(110, 110, 115));
    y += canvas.At(lastOfParagraph ? 3.6 : 2.3);
  }
  // A small table.
  const int tableTop = y + canvas.At(1);
  const int rowHeight = canvas.At(3);
  for (int row = 0; row <= 4; ++row) {
    canvas.Line(left, tableTop + row * rowHeight, right, tableTop + row * rowHeight,
                RGB(60, 60, 60), 1);
  }
  for (int column = 0; column <= 3; ++column) {
    const int x = left + (right - left) * column / 3;
    canvas.Line(x, tableTop, x, tableTop + 4 * rowHeight, RGB(60, 60, 60), 1);
  }
  // A red stamp and a blue signature at the foot of the page.
  const int stampX = right - canvas.At(8);
  const int stampY = page.bottom - canvas.At(10);
  const int radius = canvas.At(5.5);
  canvas.Ellipse(stampX - radius, stampY - radius, stampX + radius, stampY + radius,
                 RGB(252, 251, 246), RGB(200, 30, 30), std::max(1, canvas.At(0.5)));
  canvas.Text(stampX, stampY - canvas.At(1.5), L"QEL", 3.0, true, RGB(200, 30, 30),
              TA_CENTER | TA_TOP);
  POINT signature[24];
  for (int i = 0; i < 24; ++i) {
    const double t = i / 23.0;
    signature[i] = POINT{left + static_cast<LONG>(t * (right - left) * 0.4),
                         stampY + canvas.At(2.0 * std::sin(t * 5 * kPi) - t * 2)};
  }
  canvas.Polyline(signature, 24, RGB(30, 50, 160), std::max(1, canvas.At(0.35)));
}

void DrawClock(const Canvas& canvas, const SYSTEMTIME& time) {
  const int radius = canvas.At(11);
  const int centreX = canvas.width() - canvas.At(15);
  const int centreY = canvas.At(16);
  canvas.Ellipse(centreX - radius, centreY - radius, centreX + radius, centreY + radius,
                 RGB(245, 245, 240), RGB(30, 30, 30), std::max(1, canvas.At(0.7)));
  for (int tick = 0; tick < 12; ++tick) {
    const double angle = tick * kPi / 6;
    canvas.Line(centreX + static_cast<int>(std::sin(angle) * radius * 0.8),
                centreY - static_cast<int>(std::cos(angle) * radius * 0.8),
                centreX + static_cast<int>(std::sin(angle) * radius * 0.92),
                centreY - static_cast<int>(std::cos(angle) * radius * 0.92), RGB(30, 30, 30),
                std::max(1, canvas.At(0.5)));
  }
  const double seconds = time.wSecond + time.wMilliseconds / 1000.0;
  const double minutes = time.wMinute + seconds / 60;
  const double hours = time.wHour % 12 + minutes / 60;
  auto hand = [&](double turns, double length, COLORREF colour, double width) {
    const double angle = turns * 2 * kPi;
    canvas.Line(centreX, centreY, centreX + static_cast<int>(std::sin(angle) * radius * length),
                centreY - static_cast<int>(std::cos(angle) * radius * length), colour,
                std::max(1, canvas.At(width)));
  };
  hand(hours / 12, 0.5, RGB(20, 20, 20), 1.0);
  hand(minutes / 60, 0.75, RGB(20, 20, 20), 0.6);
  hand(seconds / 60, 0.85, RGB(210, 30, 30), 0.25);
  wchar_t digits[16];
  std::swprintf(digits, 16, L"%02u:%02u:%02u", time.wHour, time.wMinute, time.wSecond);
  canvas.Text(centreX, centreY + radius + canvas.At(1.5), digits, 3.4, true, RGB(250, 240, 210),
              TA_CENTER | TA_TOP);
}

void DrawPen(const Canvas& canvas, DWORD milliseconds) {
  // Once round an ellipse every four seconds, on the desk left of the page.
  const double turn = (milliseconds % 4000) / 4000.0 * 2 * kPi;
  const int x = canvas.At(16 + 7 * std::cos(turn));
  const int y = canvas.At(52 + 28 * std::sin(turn));
  const int radius = std::max(2, canvas.At(3));
  canvas.Ellipse(x - radius, y - radius, x + radius, y + radius, RGB(240, 150, 20), RGB(90, 50, 10),
                 std::max(1, canvas.At(0.4)));
}

void DrawLabel(const Canvas& canvas, int height, const SceneMoment& moment) {
  wchar_t label[64];
  std::swprintf(label, 64, L"QEL VIRTUAL CAMERA  %d x %d", moment.nominalWidth,
                moment.nominalHeight);
  canvas.Text(canvas.At(2), height - canvas.At(5), label, 2.6, true, RGB(250, 235, 200));
}

}  // namespace

SceneMoment SceneNow(int nominalWidth, int nominalHeight) {
  SceneMoment moment;
  GetLocalTime(&moment.localTime);
  moment.milliseconds = GetTickCount();
  moment.nominalWidth = nominalWidth;
  moment.nominalHeight = nominalHeight;
  return moment;
}

RECT PageArea(int width, int height) {
  // An A4 page, upright, filling most of the height, in the middle.
  const int pageHeight = height * 86 / 100;
  const int pageWidth = static_cast<int>(pageHeight / 1.414);
  const int left = (width - pageWidth) / 2;
  const int top = height * 7 / 100;
  return RECT{left, top, left + pageWidth, top + pageHeight};
}

bool RenderScene(int width, int height, const SceneMoment& moment, Image* image) {
  return DrawPicture(
      width, height,
      [&](HDC dc) {
        const Canvas canvas(dc, width, height);
        DrawDesk(canvas, height);
        DrawPage(canvas, PageArea(width, height));
        DrawClock(canvas, moment.localTime);
        DrawPen(canvas, moment.milliseconds);
        DrawLabel(canvas, height, moment);
      },
      image);
}
