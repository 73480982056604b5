// Qt's own dialogs speak Russian once the workbench's start loads Qt's translation, also under
// a C or English locale: buttons and the file dialog's folder type.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "Translation.h"

// Each slot checks text that Qt's own widgets produce once the workbench's translation is
// installed, not text of the workbench itself.
class TestTranslation : public QObject {
  Q_OBJECT

private slots:
  // Installs the translation before any slot runs and fails the whole case if it reports failure,
  // so every later check sees Russian text.
  void initTestCase() { QVERIFY(tarvel::InstallRussianTranslation(*qApp)); }

  void standardButtonsReadRussian() {
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No |
                         QDialogButtonBox::Save | QDialogButtonBox::Open);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    // Removes the mnemonic ampersand, since the translated labels may carry an accelerator marker
    // while the Cancel label is compared as is.
    QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove('&'), QStringLiteral("Да"));
    QCOMPARE(box.button(QDialogButtonBox::No)->text().remove('&'), QStringLiteral("Нет"));
    QCOMPARE(box.button(QDialogButtonBox::Save)->text().remove('&'), QStringLiteral("Сохранить"));
    QCOMPARE(box.button(QDialogButtonBox::Open)->text().remove('&'), QStringLiteral("Открыть"));
  }

  void fileDialogShowsRussianFolderType() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Программы")));
    QFileDialog dialog(nullptr, QString(), dir.path());
    // The non-native dialog is the one built from Qt widgets, so a QFileSystemModel exists as its
    // child and can be looked up.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    QModelIndex folder;
    // The model fills itself asynchronously, so this waits until the folder has an index and its
    // type column (column 2) holds text.
    QTRY_VERIFY((folder = model->index(dir.filePath(QStringLiteral("Программы")))).isValid() &&
                !model->data(folder.siblingAtColumn(2)).toString().isEmpty());
    QCOMPARE(model->data(folder.siblingAtColumn(2)).toString(), QStringLiteral("Папка"));
    // Installing the translation also makes the default locale Russian.
    QCOMPARE(QLocale().language(), QLocale::Russian);
  }
};

int main(int argc, char** argv) {
  // As a classroom computer set to English or to no locale at all.
  qputenv("LC_ALL", "C");
  qputenv("LANG", "en_US.UTF-8");
  QApplication app(argc, argv);
  TestTranslation test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "test_translation.moc"
