#pragma once
// The printed page: where the monitor picture goes, how large, how many times, and the
// signature below it. Draws on any surface of page size (an image, a printer page, a preview).
#include <QImage>
#include <QRect>
#include <QString>

#include "lib/Status.h"

class QPainter;

namespace tarvel {

struct TPageSettings {
  int Region = 0;    // 0: the drawn image only, 1: the whole monitor
  int ScaleMode = 0; // 0: ScalePercent of the whole-monitor fit, 1: the whole page width
  int ScalePercent = 100;
  int Copies = 1;
  int CopiesDistance = 20; // gap between copies in page pixels
  QString Authors;
  int32_t PageWidth = 0;
  int32_t PageHeight = 0;
  // Dots per inch of the page: the signature's 18 points become this many page pixels, whatever
  // surface the page is drawn on (a printer, a page image, the reduced preview). 0: the
  // resolution of the surface itself.
  double PageDpi = 0;
};

constexpr int SignatureFontSize = 18; // points
// A page of the classroom server's printer comes as pixels only: it is taken to be A4 wide.
constexpr double AssumedPageWidthInches = 210.0 / 25.4;
double ServerPageDpi(int32_t pageWidth);

// The smallest rectangle holding every pixel that differs from the monitor background; false
// when there is none.
bool FindImage(const QImage& bitmap, QRect& imageRect);

// Nearest integer, halves to the even neighbour.
long RoundHalfEven(double x);

// Draws the copies and the signature with the page's top-left corner at the painter's origin.
Status DrawOnCanvas(const QImage& bitmap, QPainter& canvas, const TPageSettings& s);

} // namespace tarvel
