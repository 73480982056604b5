#pragma once
// The teacher's printer for received pages: its paper size in device pixels for the pupils, and
// printing of stored page images one after another on a worker thread, so that printing never
// holds up the connections.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <functional>

namespace tarvel {

class TClassPrinter {
public:
  TClassPrinter();
  ~TClassPrinter();

  // Empty: no printer. The paper size is taken from the printer unless a fixed one is set.
  void SetPrinter(const QString& name);
  const QString& PrinterName() const { return printerName_; }
  QSize FixedPaper;
  bool PrintAtOnce = true;

  // "W;H" in pixels: the fixed size, the chosen printer's printable area, or A4 at 300 dpi.
  QByteArray PaperSizeReply() const;
  // Empty when a page can be taken now; otherwise why not (printing on, printer missing).
  QString CannotPrint() const;
  // Queues the page; Done is called on the worker thread with an empty text or the error.
  void Print(const QString& file, std::function<void(const QString& error)> done);
  // Waits for every queued page.
  void WaitForAll() { pool_.waitForDone(); }

  // Prints one page image on the printer, fitted to its printable area; error text or empty.
  static QString PrintImage(const QString& printerName, const QString& file);

private:
  QString printerName_;
  QSize printerPaper_;
  QThreadPool pool_;
};

} // namespace tarvel
