// tarvel-class: the teacher's print server. Receives the pupils' pages, keeps them in a folder
// and prints them on the chosen printer; with a window or, with --headless, as a background
// service that reports on standard output. The options are read before any display is opened,
// so the usage text and the headless service need none.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <cstdio>
#include <limits>

#include "ClassPage.h"
#include "ClassPageSource.h"
#include "ClassService.h"
#include "ClassRoster.h"
#include "ClassWindow.h"
#include "LessonArchive.h"
#include "LessonService.h"
#include "LessonSummary.h"
#include "LessonTab.h"
#include "PhoneDialog.h"
#include "ProgramJudge.h"
#include "ServerProcess.h"
#include "TeacherWindow.h"
#include "Translation.h"

using namespace tarvel;

namespace {

// The window's remembered choices are a few lines; anything far past that is no such file.
constexpr qint64 MaxRememberedBytes = 1024 * 1024;

// One line of the headless output. Pupils' texts are in it: a line break, a NUL or another
// control character is written as \xNN, so no text can make a line of its own (a forged
// "JOURNAL" or "KEPT").
void Say(const QString& line) {
  // Example: the pupil text "a\b" plus a line break becomes "a\\b\x0a". Doubling the backslash
  // keeps a literal "\x0a" typed by a pupil apart from an escape. The field width 2 is a minimum,
  // so U+2028 is written as "\x2028".
  QString safe;
  safe.reserve(line.size());
  for (const QChar c : line)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar(0x2028) || c == QChar(0x2029) ||
        c == QChar(0x85))
      safe += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else if (c == QLatin1Char('\\'))
      safe += QStringLiteral("\\\\");
    else
      safe += c;
  // Flushed at once, so a program reading the output through a pipe sees each line as it happens,
  // not when the buffer fills.
  std::fputs((safe + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// Every start-up error goes to standard error, and main returns the 2 as the process's exit code.
int Fail(const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
  return 2;
}

// "W;H" in pixels, e.g. "2480;3508" gives 2480 × 3508. "2480", "0;3508" or "a;b" fail. With two
// parts the size is written even when the result is false, but main then stops at once.
bool ParsePaper(const QString& text, QSize& size) {
  const QStringList parts = text.split(QLatin1Char(';'));
  bool okW = false, okH = false;
  if (parts.size() == 2) size = QSize(parts[0].toInt(&okW), parts[1].toInt(&okH));
  return okW && okH && size.width() > 0 && size.height() > 0;
}

// Any one of these variables counts. A platform named in QT_QPA_PLATFORM may need no display
// server at all.
bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

// Everything that can be refused is checked before QApplication is built. The services, roster,
// lesson and archive are then tied to the one server and it starts listening. From there the run
// splits: headless prints its events as tagged lines, otherwise the teacher's window is built.
int main(int argc, char* argv[]) {
  const QCommandLineOption help({"h", "help"}, "Показать эту справку.");
  const QCommandLineOption headlessOpt(QStringLiteral("headless"), "Без окна.");
  const QCommandLineOption host(QStringLiteral("host"), "Адрес для приёма соединений.", "address",
                                "0.0.0.0");
  const QCommandLineOption port(QStringLiteral("port"), "Порт 0…65535 (0: любой свободный).",
                                "port", "32010");
  const QCommandLineOption folder(QStringLiteral("folder"), "Папка для принятых страниц.", "dir",
                                  QDir::home().filePath(QStringLiteral("Тарвел - печать")));
  const QCommandLineOption paper(QStringLiteral("paper"),
                                 "Размер страницы в пикселях вместо размера принтера.", "W;H");
  const QCommandLineOption noPrint(QStringLiteral("no-print"), "Только сохранять, не печатать.");
  const QCommandLineOption printer(QStringLiteral("printer"), "Принтер (по умолчанию системный).",
                                   "name");
  const QCommandLineOption allow(QStringLiteral("allow"),
                                 "Разрешённые адреса или диапазоны, например 10.0.0.0/24.", "list");
  const QCommandLineOption timeout(QStringLiteral("timeout"),
                                   "Отключать молчащего ученика через, мс.", "ms", "10000");
  const QCommandLineOption maxFile(QStringLiteral("max-file"), "Наибольший размер страницы, байт.",
                                   "bytes", QString::number(20 * 1024 * 1024));
  const QCommandLineOption journal(QStringLiteral("journal"),
                                   "Журнал решённых заданий (CSV), по умолчанию в папке страниц.",
                                   "file");
  const QCommandLineOption stuck(QStringLiteral("stuck-minutes"),
                                 "Отмечать ученика без решённых заданий дольше, мин.", "minutes",
                                 "10");
  const QCommandLineOption perAddress(QStringLiteral("cards-per-address"),
                                      "Наибольшее число учеников с одного адреса.", "count", "40");
  const QCommandLineOption logPupils(QStringLiteral("log-pupils"),
                                     "Без окна: строка о каждом сообщении ученика.");
  const QCommandLineOption lessonOpt(QStringLiteral("lesson"),
                                     "Урок (раздел [Tasks]) для всех рабочих мест класса.", "file");
  const QCommandLineOption configOpt(
      QStringLiteral("config"),
      "Папка настроек окна и имён учеников (по умолчанию ~/.config/tarvel-class).", "dir");
  const QCommandLineOption pagePortOpt(
      QStringLiteral("page-port"),
      "Порт страницы класса для телефона учителя (по умолчанию порт учеников + 1; 0: выключена).",
      "port");
  // One list serves both the parser and UsageText, so the help always names the options the parser
  // knows.
  const TServerCommandLine commandLine{QStringLiteral("tarvel-class"),
                                       QStringLiteral("Сервер печати класса для Тарвела"),
                                       {help, headlessOpt, host, port, folder, paper, noPrint,
                                        printer, allow, timeout, maxFile, journal, stuck,
                                        perAddress, logPupils, lessonOpt, configOpt, pagePortOpt}};

  QCommandLineParser parser;
  parser.addOptions(commandLine.Options);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // parse rather than process: errors are reported here with exit code 2 and the usage text,
  // instead of Qt printing and exiting by itself.
  if (!parser.parse(arguments)) {
    // An unknown option is named. Any other failure, such as an option missing its value, is given
    // in the parser's own words.
    const QStringList unknown = parser.unknownOptionNames();
    return Fail(
        (unknown.isEmpty()
             ? QStringLiteral("tarvel-class: неверные параметры (%1)").arg(parser.errorText())
             : QStringLiteral("tarvel-class: неизвестный параметр %1").arg(unknown.first())) +
        QLatin1Char('\n') + UsageText(commandLine));
  }
  // Help is answered before any value is checked, so --help works even beside a bad port.
  if (parser.isSet(help)) {
    std::fputs(UsageText(commandLine).toUtf8().constData(), stdout);
    return 0;
  }
  quint16 portNumber = 0;
  if (!ParsePort(parser.value(port), portNumber))
    return Fail(QStringLiteral("tarvel-class: неверный порт %1: нужно число от 0 до 65535\n")
                    .arg(parser.value(port)) +
                UsageText(commandLine));
  // Next to the pupils' port; with any free port for the pupils (0) the page is off unless given.
  quint16 pagePort = portNumber > 0 && portNumber < 65535 ? portNumber + 1 : 0;
  // A given --page-port wins, and 0 turns the page off. Example: --port 32010 gives the page
  // 32011. --port 65535 has no next port, so the page is off unless given.
  if (parser.isSet(pagePortOpt) && !ParsePort(parser.value(pagePortOpt), pagePort))
    return Fail(
        QStringLiteral("tarvel-class: неверный порт страницы %1: нужно число от 0 до 65535\n")
            .arg(parser.value(pagePortOpt)) +
        UsageText(commandLine));
  // The platform is chosen when QApplication is built, so "offscreen" must be set before that
  // line.
  const bool headless = parser.isSet(headlessOpt);
  if (headless)
    qputenv("QT_QPA_PLATFORM", "offscreen"); // a background service never needs a display
  else if (!HasDisplay())
    return Fail(
        QStringLiteral("tarvel-class: нет экрана для окна; без окна: tarvel-class --headless"));

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tarvel-class"));
  QuitOnTerminationSignals();
  InstallRussianTranslation(app);
  // The teacher's own choices and names: remembered across starts and lessons.
  const QString config = parser.isSet(configOpt)
                             ? QDir(parser.value(configOpt)).absolutePath()
                             : QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);

  TClassroomServerOptions options;
  options.Folder = QDir(parser.value(folder)).absolutePath();
  // toInt and toLongLong give 0 for text that is no number, so "abc" fails the same checks as 0 or
  // a negative value.
  options.TimeoutMs = parser.value(timeout).toInt();
  options.MaxFileSize = parser.value(maxFile).toLongLong();
  if (options.TimeoutMs <= 0)
    return Fail(QStringLiteral("Неверное время ожидания: %1").arg(parser.value(timeout)));
  if (options.MaxFileSize <= 0)
    return Fail(QStringLiteral("Неверный наибольший размер: %1").arg(parser.value(maxFile)));
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(options.Folder))
    return Fail(QStringLiteral("Не удается создать папку %1").arg(options.Folder));
  QList<TSubnet> subnets;
  QString error;
  if (!ParseAllowList(parser.value(allow), subnets, error)) return Fail(error);

  const QString journalPath =
      parser.isSet(journal) ? QDir(parser.value(journal)).absolutePath()
                            : QDir(options.Folder).filePath(QStringLiteral("Журнал класса.csv"));
  // A pipe or a device there would hold the start in open() for good.
  if (const QString problem = TeacherFileProblem(journalPath, std::numeric_limits<qint64>::max());
      !problem.isEmpty())
    return Fail(problem);

  TClassService service(options, subnets);
  // A value that is not a number reads as 0 and is refused like any count under one minute.
  const int stuckMinutes = parser.value(stuck).toInt();
  if (stuckMinutes < 1)
    return Fail(QStringLiteral("Неверное число минут: %1").arg(parser.value(stuck)));
  // The roster takes the journal and the pupils' names file, which lives in the configuration
  // folder rather than beside the pages.
  TClassRoster roster(journalPath, QDir(config).filePath(QStringLiteral("Имена учеников.txt")));
  roster.Attach(service.Server);
  roster.CardsPerAddress = parser.value(perAddress).toInt();
  // Checked before the archive copies the value below: the archive gets an int copy, so the two
  // only agree because it is taken after this check.
  if (roster.CardsPerAddress < 1 || roster.CardsPerAddress > TClassRoster::MaxPupils)
    return Fail(QStringLiteral("Неверное число учеников с одного адреса: %1 (нужно от 1 до %2)")
                    .arg(parser.value(perAddress))
                    .arg(TClassRoster::MaxPupils));
  // The lesson service and the archive share one "Уроки" folder under the page folder.
  const QString lessons = QDir(options.Folder).filePath(QStringLiteral("Уроки"));
  TLessonService lesson(lessons);
  lesson.Attach(service.Server);
  TLessonArchive archive(lessons);
  archive.Attach(service.Server);
  // The lambdas capture the roster and lesson by reference. Locals are destroyed in reverse order,
  // so both outlive the archive that calls them.
  archive.NameOf = [&roster](const QString& computer, const QString& login) {
    return roster.Names().Name(computer, login);
  };
  archive.PupilsPerAddress = roster.CardsPerAddress;
  archive.PlanOf = [&lesson](const QString& id, const QString& address) {
    return lesson.PlanKinds(id, address);
  };
  // The server knows every pupil's task: claims are checked against the task it gave.
  roster.Given = [&lesson, &roster](const QString& id, const QString& token,
                                    const QString& address, int place, TLessonPlace& task) {
    // Without a checker setup there is no machine to work out the task for, so the claim is
    // answered with this status text.
    const TJudgeSetup* setup = roster.Checker().Setup();
    if (!setup) return Status("нет настроек для проверки");
    return lesson.GivenTask(id, token, address, place, setup->Machine, task);
  };
  // A published lesson keeps its own folder (a restart goes on in it); without one, the folder
  // is the program's start.
  QObject::connect(&lesson, &TLessonService::Published, &archive, [&archive, &lesson] {
    // Only a published lesson that has an id and some tasks gets a folder of its own in the
    // archive.
    if (!lesson.LessonId().isEmpty() && !lesson.Lesson().Empty())
      archive.SetLesson(lesson.LessonId(), lesson.LessonFolder(lesson.LessonId()),
                        lesson.Started());
  });
  // The status is kept, not fatal: only the headless output reports it.
  const Status resumed = lesson.Resume();
  // A --lesson that cannot be published stops the start, with the publisher's own status text.
  if (parser.isSet(lessonOpt)) {
    const Status s = lesson.Publish(parser.value(lessonOpt));
    if (!IsOk(s)) return Fail(QString::fromStdString(s));
  }
  if (parser.isSet(paper) && !ParsePaper(parser.value(paper), service.Printer.FixedPaper))
    return Fail(QStringLiteral("Неверный размер страницы: %1 (нужно, например, 2480;3508)")
                    .arg(parser.value(paper)));
  // --no-print keeps the pages only. In the window the remembered choice could undo this, which
  // the override given below prevents.
  service.Printer.PrintAtOnce = !parser.isSet(noPrint);
  // Without --printer the system's default printer is used.
  service.Printer.SetPrinter(parser.isSet(printer) ? parser.value(printer)
                                                   : QPrinterInfo::defaultPrinterName());

  // Only a numeric address is taken: a host name such as "localhost" gives a null address and is
  // refused.
  const QHostAddress address(parser.value(host));
  if (address.isNull()) return Fail(QStringLiteral("Неверный адрес: %1").arg(parser.value(host)));
  // With port 0 the system picks a free port; the real one is read back from serverPort wherever
  // it is shown.
  if (!service.Server.listen(address, portNumber))
    return Fail(QStringLiteral("Не удается принимать соединения на %1:%2 - %3")
                    .arg(parser.value(host), parser.value(port),
                         ListenErrorText(service.Server.serverError())));

  // The class on the teacher's phone: its own port, the pupils' allow list.
  TClassPageSource pageSource(roster, archive);
  // The headless run keeps the minutes from the command line. The window replaces this with its
  // spin box further down.
  pageSource.StuckAfterMs = [stuckMinutes] { return qint64(stuckMinutes) * 60 * 1000; };
  TClassPage page(pageSource);
  // The phone page is limited to the same addresses as the pupils' connections.
  page.Allowed = service.Server.Allowed;
  // With port 0 the page is never opened and there is no error. A page that fails to listen is not
  // fatal: its error is reported and the rest still starts.
  const QString pageError = pagePort ? page.Listen(address, pagePort) : QString();

  // Each event becomes one Say line opening with a tag word. The notes from start-up follow, then
  // LISTENING, then the event loop.
  if (headless) {
    QObject::connect(&service, &TClassService::PageStored,
                     [](const QString& path, const QHostAddress& from, const QDateTime&) {
                       Say(QStringLiteral("STORED %1 FROM %2").arg(path, from.toString()));
                     });
    QObject::connect(&service, &TClassService::PagePrinted,
                     [](const QString& path, const QString& error) {
                       Say(error.isEmpty() ? QStringLiteral("PRINTED %1").arg(path)
                                           : QStringLiteral("PRINT-ERROR %1").arg(error));
                     });
    QObject::connect(&roster, &TClassRoster::Journaled, [](const TJournalEntry& e) {
      Say(QStringLiteral("JOURNAL %1").arg(TClassJournal::Line(e)));
    });
    QObject::connect(&archive, &TLessonArchive::Stored,
                     [](const QString& path) { Say(QStringLiteral("KEPT %1").arg(path)); });
    QObject::connect(&archive, &TLessonArchive::NotKept,
                     [](const QString& pupil, const QString& reason) {
                       Say(QStringLiteral("NOT-KEPT %1: %2").arg(pupil, reason));
                     });
    // A failed resume is only worth a line here; the start goes on.
    if (!IsOk(resumed)) Say(QString::fromStdString(resumed));
    if (parser.isSet(logPupils))
      QObject::connect(&roster, &TClassRoster::Received,
                       [](const QString& head, const QString& key) {
                         Say(QStringLiteral("PUPIL %1 %2").arg(head, key));
                       });
    // A journal repair, a journal error, a names-file error and a checker preparation problem are
    // each said only when their text is not empty.
    if (!roster.Journal().Repair().isEmpty()) Say(roster.Journal().Repair());
    QObject::connect(&lesson, &TLessonService::Published,
                     [&lesson](const QString&, const QString& version) {
                       Say(QStringLiteral("LESSON %1 %2").arg(version, lesson.LessonId()));
                     });
    QObject::connect(&lesson, &TLessonService::PublishFailed, [](const QString& reason) {
      Say(QStringLiteral("LESSON-ERROR %1").arg(reason));
    });
    QObject::connect(&lesson, &TLessonService::PupilRefused,
                     [](const QString& address, const QString& reason) {
                       Say(QStringLiteral("LESSON-REFUSED %1 %2").arg(address, reason));
                     });
    if (!roster.Journal().Error().isEmpty()) Say(roster.Journal().Error());
    if (!roster.Names().Error().isEmpty()) Say(roster.Names().Error());
    if (!roster.Checker().PrepareError().isEmpty())
      Say(QStringLiteral("Проверка программ: %1").arg(roster.Checker().PrepareError()));
    if (!lesson.Lesson().Empty())
      Say(QStringLiteral("LESSON %1 %2").arg(lesson.Version(), lesson.LessonId()));
    // With the page off (port 0) nothing is said about it.
    if (pagePort)
      Say(pageError.isEmpty() ? QStringLiteral("PAGE %1").arg(page.Address())
                              : QStringLiteral("PAGE-ERROR Страница класса на порту %1: %2")
                                    .arg(pagePort)
                                    .arg(pageError));
    // The port is read from the server, so with --port 0 the line still gives the real one.
    Say(QStringLiteral("LISTENING %1").arg(service.Server.serverPort()));
    return app.exec();
  }
  // Only the windowed run reaches here.
  TTeacherWindow window(service, roster, stuckMinutes);
  TChoiceOverrides overrides;
  // Only options actually given override: --no-print forces printing off, and --stuck-minutes
  // counts only when set, not by its default of 10. An override leaves the remembered value as it
  // was.
  if (parser.isSet(noPrint)) overrides.PrintAtOnce = false;
  if (parser.isSet(stuck)) overrides.StuckMinutes = stuckMinutes;
  // Choices kept in anything but a file are not remembered this time, rather than block.
  const QString remembered = QDir(config).filePath(QStringLiteral("tarvel-class.ini"));
  // A settings file that cannot be used is reported on standard error, and the window runs without
  // remembering anything.
  const QString rememberedProblem = TeacherFileProblem(remembered, MaxRememberedBytes);
  if (rememberedProblem.isEmpty())
    window.Remember(remembered, overrides);
  else
    std::fprintf(stderr, "%s\n", rememberedProblem.toUtf8().constData());
  // The Pages tab shows the port actually bound, which matters when --port was 0.
  window.Pages.ShowAddress(service.Server.serverPort(), address);
  // One label shows one problem: the names-file error wins over the settings-file problem.
  if (!roster.Names().Error().isEmpty()) window.Class.JournalLabel.setText(roster.Names().Error());
  else if (!rememberedProblem.isEmpty())
    window.Class.JournalLabel.setText(rememberedProblem);
  TLessonTab lessonTab(lesson);
  lessonTab.LessonFolder = [&archive] { return archive.Folder(); };
  // The lesson tab opens the same file that --lesson published.
  if (parser.isSet(lessonOpt)) lessonTab.Open(parser.value(lessonOpt));
  // These tabs come after the constructor's two; on first show the window moves Pages to the end.
  window.addTab(&lessonTab, QStringLiteral("Урок"));
  TSummaryTab summary(archive);
  summary.Model.NameOf = archive.NameOf;
  summary.Model.PlanOf = archive.PlanOf;
  window.addTab(&summary, QStringLiteral("Итоги урока"));
  // From here the phone page follows the spin box, so a change in the window reaches the phone
  // too: 10 minutes gives 600000 ms.
  pageSource.StuckAfterMs = [&window] { return qint64(window.Class.StuckMinutes.value()) * 60000; };
  // The button is given the page only if it is listening; otherwise it gets a null page along with
  // the error text.
  AddPhoneButton(window, page.Listening() ? &page : nullptr, pageError);
  window.show();
  return app.exec();
}
