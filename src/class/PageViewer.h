#pragma once
// The teacher's viewer of a received page: the picture only, fitted to the window. Pages are
// never handed to the desktop, whose program for a file type could run anything.
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QScrollArea>

namespace tarvel {

class TPageViewer : public QDialog {
  Q_OBJECT
public:
  explicit TPageViewer(QWidget* parent = nullptr);

  // Loads the page as a picture (by its content, not its name); false when it is none.
  bool Open(const QString& path);
  const QImage& Page() const { return page_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Fit();

  QScrollArea area_;
  QLabel picture_;
  QImage page_;
};

} // namespace tarvel
