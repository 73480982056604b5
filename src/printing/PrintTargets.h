#pragma once
// Where a page goes: a printer of this computer or the printer of the classroom server. The print
// window asks the chosen target for its paper and hands it a page to print; it never asks which
// kind of target it holds.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "lib/Status.h"

class QPainter;

namespace tarvel {

class TClassroomClient;

struct TPaper {
  int32_t Width = 0; // printable area in device pixels
  int32_t Height = 0;
  double Dpi = 0;
};

// Paints the page on the surface a target gives it.
using TPagePainter = std::function<Status(QPainter&)>;

class TPrintTarget {
public:
  virtual ~TPrintTarget() = default;
  virtual Status PaperSize(TPaper& paper) = 0;
  // PaperSize as a call that may run on another thread, for a target whose answer can take as
  // long as a network timeout; empty: PaperSize answers at once.
  virtual std::function<Status(TPaper&)> PaperQuery() { return {}; }
  virtual Status PrintPage(const TPaper& paper, const TPagePainter& paint) = 0;
};

// A target's id as the printer list keeps it beside the caption: a local printer by its system
// name, the server's printer by an id no system printer name can take.
inline const QString ServerPrinterId = QStringLiteral("\x01server");
inline QString LocalPrinterId(const QString& systemName) { return systemName; }

// The target an id names; a local printer the system does not know fails at PaperSize.
std::unique_ptr<TPrintTarget> MakePrintTarget(const QString& id, TClassroomClient& client);

} // namespace tarvel
