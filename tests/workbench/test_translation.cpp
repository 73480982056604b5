// Qt's own dialogs speak Russian once the workbench's start loads Qt's translation.
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "Translation.h"

class TestTranslation : public QObject {
  Q_OBJECT

private slots:
  void standardButtonsReadRussian() {
    QVERIFY(tarvel::InstallRussianTranslation(*qApp));
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No |
                         QDialogButtonBox::Save);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove('&'), QStringLiteral("Да"));
    QCOMPARE(box.button(QDialogButtonBox::Save)->text().remove('&'), QStringLiteral("Сохранить"));
  }
};

QTEST_MAIN(TestTranslation)
#include "test_translation.moc"
