#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle(QString::fromUtf8("Тарвел"));
  w.resize(647, 561);
  w.show();
  return app.exec();
}
