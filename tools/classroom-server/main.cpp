// A classroom print server for trying printing without a classroom, and for the tests.
// Prints "LISTENING <port>" once it listens, then "BLOCK <hex>", "COMMAND <text>"
// and "STORED <path>" lines.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "ServerProcess.h"
#include "TestClassroomServer.h"

using tarvel::TClassroomServerOptions;
using tarvel::TMisbehaviour;
using tarvel::TTestClassroomServer;

namespace {
// Writes one line and flushes at once, so a test reading the pipe sees each line as soon as it
// happens rather than when the stdout buffer fills.
void Say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Тестовый сервер печати класса"));
  parser.addHelpOption();
  const QCommandLineOption host(QStringLiteral("host"), "Адрес для приёма соединений.", "address",
                                "127.0.0.1");
  // With 0 the system picks a free port; the port actually used is reported in the LISTENING line.
  const QCommandLineOption port(QStringLiteral("port"), "Порт (0: любой свободный).", "port",
                                "32010");
  const QCommandLineOption folder(QStringLiteral("folder"), "Папка для принятых файлов.", "dir",
                                  "received");
  const QCommandLineOption paper(QStringLiteral("paper"),
                                 "Ответ о размере бумаги, например 2480;3508.", "W;H", "2480;3508");
  const QCommandLineOption refuse(QStringLiteral("refuse"),
                                  "Отказывать в приёме файла с этим текстом.", "text");
  const QCommandLineOption second(QStringLiteral("second-reply"),
                                  "Второй ответ после данных вместо Ok.", "text");
  const QCommandLineOption delay(QStringLiteral("delay"), "Задержка перед каждым ответом, мс.",
                                 "ms", "0");
  const QCommandLineOption timeout(QStringLiteral("timeout"),
                                   "Отключать молчащего клиента через, мс.", "ms", "10000");
  const QCommandLineOption trickle(QStringLiteral("trickle"),
                                   "Отправлять ответ по байту раз в, мс.", "ms", "0");
  const QCommandLineOption closeEarly(QStringLiteral("close-early"),
                                      "Закрывать соединение сразу после команды.");
  const QCommandLineOption malformed(QStringLiteral("malformed"),
                                     "Отвечать блоком с неверной длиной.");
  parser.addOptions(
      {host, port, folder, paper, refuse, second, delay, timeout, trickle, closeEarly, malformed});
  parser.process(app);

  TClassroomServerOptions o;
  o.Folder = parser.value(folder);
  o.PaperSize = parser.value(paper).toUtf8();
  // toInt gives 0 for text that is not a number, so a missing, zero, negative or unreadable
  // timeout becomes 1 ms instead of a nonpositive value.
  o.TimeoutMs = std::max(1, parser.value(timeout).toInt());
  TMisbehaviour m;
  // Unset text options give empty strings, which the misbehaviour fields treat as off; unreadable
  // numbers give 0, meaning no delay or trickle.
  m.RefuseText = parser.value(refuse);
  m.SecondReply = parser.value(second);
  m.ReplyDelayMs = parser.value(delay).toInt();
  m.TrickleMs = parser.value(trickle).toInt();
  m.CloseEarly = parser.isSet(closeEarly);
  m.Malformed = parser.isSet(malformed);

  TTestClassroomServer server(o, m);
  server.OnCommand = [](const QString& c, const QHostAddress&) { Say("COMMAND " + c); };
  server.OnCommandBlock = [](const QByteArray& b) {
    // The command block is printed as hex so arbitrary bytes, including newlines, stay on one
    // output line.
    Say("BLOCK " + QString::fromLatin1(b.toHex()));
  };
  server.OnStored = [](const QString& p, const QHostAddress&) { Say("STORED " + p); };
  quint16 portNumber = 0;
  // A bad port exits with 2, like other argument errors, while a failed listen below exits with 1,
  // so a caller can tell the two apart.
  if (!tarvel::ParsePort(parser.value(port), portNumber)) {
    std::fprintf(stderr, "Неверный порт %s: нужно число от 0 до 65535\n",
                 parser.value(port).toUtf8().constData());
    return 2;
  }
  tarvel::QuitOnTerminationSignals();
  if (!server.listen(QHostAddress(parser.value(host)), portNumber)) {
    std::fprintf(stderr, "%s\n", server.errorString().toUtf8().constData());
    return 1;
  }
  // Printed only after listen succeeds, and serverPort() gives the real port even when 0 was
  // asked, so a test can wait for this line and then connect.
  Say(QStringLiteral("LISTENING %1").arg(server.serverPort()));
  return app.exec();
}
