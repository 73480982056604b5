// The page as printed: copies, scale and signature drawn onto an image of the page's size and
// judged by its pixels.
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "ScreenBox.h"
#include "ColorUtil.h"
#include "PageLayout.h"
#include "machine/Machine.h"

namespace tarvel {

namespace {

const QRgb Lit = qRgb(0, 128, 0);

// The print bitmap of the default 80 x 72 monitor with the given monitor pixels lit.
QImage Monitor(std::initializer_list<QPoint> lit) {
  QImage m(80 * MonitorScale, 72 * MonitorScale, QImage::Format_RGB32);
  m.fill(ColorFromBgr(ScreenColor));
  for (QPoint p : lit)
    for (int dy = 0; dy < MonitorScale; ++dy)
      for (int dx = 0; dx < MonitorScale; ++dx)
        m.setPixel(p.x() * MonitorScale + dx, p.y() * MonitorScale + dy, Lit);
  return m;
}

// The page drawn on a white image; Height may exceed the page to show what falls below it.
QImage Draw(const QImage& bitmap, const TPageSettings& s, int height = 0) {
  QImage page(s.PageWidth, height ? height : s.PageHeight, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter p(&page);
  const Status status = DrawOnCanvas(bitmap, p, s);
  p.end();
  return IsOk(status) ? page : QImage();
}

bool IsLit(const QImage& page, int x, int y) { return page.pixel(x, y) == Lit; }

// Dark pixels (the signature) inside the rows [Top, Bottom).
bool HasText(const QImage& page, int top, int bottom, int left = 0) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < std::min(page.width(), 600); ++x)
      if (qGray(page.pixel(x, y)) < 100) return true;
  return false;
}

// Width of the lit run on row Y starting at column 0.
int LitRun(const QImage& page, int y) {
  int x = 0;
  while (x < page.width() && IsLit(page, x, y)) ++x;
  return x;
}

} // namespace

class TestPageLayout : public QObject {
  Q_OBJECT
private slots:
  void onePixelWholePage() {
    const QImage bitmap = Monitor({{10, 5}});
    QRect found;
    QVERIFY(FindImage(bitmap, found));
    QCOMPARE(found, QRect(QPoint(40, 20), QPoint(43, 23)));
    TPageSettings s;
    s.ScaleMode = 1;
    s.Authors = QStringLiteral("Иванов");
    s.PageWidth = 4800;
    s.PageHeight = 6800;
    const QImage page = Draw(bitmap, s);
    QVERIFY(!page.isNull());
    for (QPoint p : {QPoint(0, 0), QPoint(4799, 0), QPoint(0, 4799), QPoint(4799, 4799)})
      QVERIFY2(IsLit(page, p.x(), p.y()), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
    QVERIFY(!IsLit(page, 0, 4800));
    QVERIFY(!HasText(page, 4800, 4820));
    QVERIFY(HasText(page, 4820, 4860, 10));
  }

  void wholeMonitorTwoCopies() {
    TPageSettings s;
    s.Region = 1;
    s.Copies = 2;
    s.Authors = QStringLiteral("Петрова");
    s.PageWidth = 4800;
    s.PageHeight = 6800;
    // The picture is placed without regard to the page height: draw on a taller image.
    const QImage page = Draw(Monitor({{0, 0}, {79, 71}}), s, 8800);
    QCOMPARE(LitRun(page, 0), 60);    // monitor pixel (0,0) at 15 x 4
    QVERIFY(IsLit(page, 4799, 4319)); // monitor pixel (79,71): copy is 4800 x 4320
    QVERIFY(!IsLit(page, 4799, 4320));
    QVERIFY(!IsLit(page, 0, 4339)); // the gap of 20
    QVERIFY(IsLit(page, 0, 4340));  // second copy
    QVERIFY(IsLit(page, 4799, 4340 + 4319));
    QVERIFY(!HasText(page, 8660, 8680));
    QVERIFY(HasText(page, 8680, 8720, 10)); // signature below the page height
  }

  // A page image of the classroom server once got a signature a third of a local print's size:
  // points were resolved at the screen's resolution. The page's own dots per inch decide.
  void signatureHasTheSameSizeRelativeToThePageAtAnyResolution() {
    auto textHeight = [](int pageWidth, double dpi) {
      TPageSettings s;
      s.Region = 1;
      s.Copies = 0;
      s.Authors = QStringLiteral("Иванов Петя");
      s.PageWidth = pageWidth;
      s.PageHeight = pageWidth * 3 / 2;
      s.PageDpi = dpi;
      const QImage page = Draw(Monitor({}), s, pageWidth / 4);
      int top = -1, bottom = -1;
      for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
          if (qGray(page.pixel(x, y)) < 100) {
            if (top < 0) top = y;
            bottom = y;
            break;
          }
      return top < 0 ? 0.0 : double(bottom - top + 1) / pageWidth;
    };
    QCOMPARE(ServerPageDpi(2480), 2480 / (210 / 25.4)); // A4 width at about 300 dpi
    const double server = textHeight(2480, ServerPageDpi(2480));
    const double local600 = textHeight(4961, 600); // A4 wide at 600 dpi
    const double local300 = textHeight(2480, 300);
    QVERIFY2(server * 2480 > 50, qPrintable(QString::number(server * 2480))); // was 23 px
    QVERIFY2(qAbs(server - local600) < 0.1 * local600,
             qPrintable(QString("%1 %2").arg(server).arg(local600)));
    QVERIFY(qAbs(server - local300) < 0.05 * local300);
  }

  void noCopiesOnlySignatureAtTop() {
    TPageSettings s;
    s.Copies = 0;
    s.Authors = QStringLiteral("Сидоров");
    s.PageWidth = 2480;
    s.PageHeight = 3508;
    const QImage page = Draw(Monitor({{10, 5}}), s);
    QVERIFY(HasText(page, 0, 40, 10));
    QVERIFY(!HasText(page, 40, 3508));
    QVERIFY(!IsLit(page, 0, 0));
  }

  void halfScaleIsHalfTheSize() {
    TPageSettings s;
    s.PageWidth = 4800;
    s.PageHeight = 6800;
    const QImage bitmap = Monitor({{10, 5}});
    QCOMPARE(LitRun(Draw(bitmap, s), 0), 60); // 4 print pixels x 15
    s.ScalePercent = 50;
    const QImage half = Draw(bitmap, s);
    QCOMPARE(LitRun(half, 0), 30);
    QVERIFY(IsLit(half, 0, 29));
    QVERIFY(!IsLit(half, 0, 30));
  }

  void roundingHalvesToEven_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("size");
    QTest::newRow("0.5") << 25 << 0;
    QTest::newRow("1.5") << 75 << 2;
    QTest::newRow("2.5") << 125 << 2;
    QTest::newRow("3.5") << 175 << 4;
  }
  void roundingHalvesToEven() {
    QFETCH(int, percent);
    QFETCH(int, size);
    QImage bitmap(2, 2, QImage::Format_RGB32);
    bitmap.fill(Lit);
    TPageSettings s;
    s.Region = 1;
    s.ScalePercent = percent;
    s.PageWidth = 2; // base factor 1
    s.PageHeight = 2;
    QImage page(10, 10, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QCOMPARE(QString::fromStdString(DrawOnCanvas(bitmap, p, s)), QStringLiteral("Ok"));
    p.end();
    QCOMPARE(LitRun(page, 0), size);
  }

  void emptyMonitorAndUnknownRegion() {
    TPageSettings s;
    s.PageWidth = 100;
    s.PageHeight = 100;
    QImage page(100, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QCOMPARE(QString::fromStdString(DrawOnCanvas(Monitor({}), p, s)),
             QStringLiteral("Изображение на экране не найдено"));
    s.Region = 2;
    QCOMPARE(QString::fromStdString(DrawOnCanvas(Monitor({{1, 1}}), p, s)),
             QStringLiteral("Неизвестная область печати"));
    p.end();
    QCOMPARE(page.pixel(50, 50), qRgb(255, 255, 255));
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestPageLayout)
#include "test_page_layout.moc"
