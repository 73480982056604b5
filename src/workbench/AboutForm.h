#pragma once
// The About window: program name and version, the period of development, and a small reader of
// texts about wisdom. Each new text is drawn among those shown least often, so over the whole
// run every text appears once before any appears again.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "WisdomTexts.h"

namespace tarvel {

class TAboutForm : public QDialog {
  Q_OBJECT
public:
  // Rng is the application's generator; it is seeded from the clock here, once per run.
  explicit TAboutForm(std::mt19937& rng, QWidget* parent = nullptr);

  void ShowNext();

  // The four numbers of the program version, in decimal.
  QString MajorNum, MinorNum, RevisionNum, BuildNum;

  const std::array<int32_t, WordsCount>& ShowCounters() const { return showCounters_; }
  const std::vector<int>& History() const { return history_; }
  int32_t HistoryPointer() const { return historyPointer_; }

  QLabel& Label1() { return label1_; }
  QLabel& DatesLabel() { return datesLabel_; }
  QPlainTextEdit& Memo1() { return memo1_; }
  QPushButton& PrevBtn() { return prevBtn_; }
  QPushButton& NextBtn() { return nextBtn_; }
  QPushButton& BitBtn1() { return bitBtn1_; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();
  void PrevBtnClick();
  void ShowWord(int index);

  std::mt19937& rng_;
  std::array<int32_t, WordsCount> showCounters_{};
  std::vector<int> history_; // text indices in the order shown since the window was opened
  int32_t historyPointer_ = -1;

  QLabel label1_;
  QLabel datesLabel_;
  QLabel label6_;
  QPlainTextEdit memo1_;
  QPushButton prevBtn_;
  QPushButton nextBtn_;
  QPushButton bitBtn1_;
};

} // namespace tarvel
