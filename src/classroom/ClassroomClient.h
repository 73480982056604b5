#pragma once
// The pupil's side of the classroom print server: asks the paper size of the classroom printer
// and delivers page images as files. Every operation opens its own connection and closes it;
// the thread blocks until the operation ends or a wait runs out of time.
#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "lib/Status.h"

class QDeadlineTimer;
class QTcpSocket;

namespace tarvel {

class TFileLock;
class TLogger;
struct TNetworkSettings;

enum TNetworkPrinterFormat { tBMP = 0, tPNG = 1 };

// Folder below the pupil's folder where print files are created, as the server is told it.
inline const std::string PrintingFileDirInPupilsDir = "Для печати\\Файлы";

// "D:\Ученик\" on Windows; elsewhere the folder "Ученик" in the home folder. Ends with the
// local separator.
std::string DefaultPupilsDir();
// A path relative to the pupil's folder as the protocol writes it ("\" between folders) made
// into a local path below PupilsDir.
std::string LocalPathInPupilsDir(const std::string& pupilsDir, const std::string& relative);

class TClassroomClient {
public:
  // Settings are read at each operation, so values read at start-up take effect.
  TClassroomClient(const TNetworkSettings& settings, TFileLock& lock, TLogger* logger);
  ~TClassroomClient();
  TClassroomClient(const TClassroomClient&) = delete;
  TClassroomClient& operator=(const TClassroomClient&) = delete;

  Status ConnectToServer();
  Status DisconnectFromServer();
  Status SendCommandToServer(const std::string& cmd);
  Status GetDataFromServer(std::string& data);
  // FilePath is relative to PupilsDir, folders separated by "\".
  Status SendFileToServer(const std::string& filePath);
  Status GetPrinterPaperSizeFromServer(int32_t& width, int32_t& height);
  // The same question on a connection of its own, with a copy of the settings and no log, for
  // another thread while this client goes on being used here.
  std::function<Status(int32_t& width, int32_t& height)> PaperSizeQuery() const;
  // The first free "Printing" + N + Ext in the print folder.
  std::string CreatePrintingFileName(const std::string& ext);
  Status SendBMPToClassPrinter(const QImage& image);
  Status SendPNGToClassPrinter(const QImage& image);

  std::string PupilsDir = DefaultPupilsDir();
  TNetworkPrinterFormat NetworkPrinterFormat = tPNG;

private:
  Status SendImage(const QImage& image, const char* ext, const char* format);
  // Reads exactly Size bytes before the deadline; false with a Russian reason.
  bool ReadExact(qint64 size, std::string& out, std::string& reason,
                 const QDeadlineTimer& deadline);
  bool WriteAll(const char* data, qint64 size, std::string& reason);
  std::string SocketReason() const;
  void Log(const std::string& s);

  const TNetworkSettings& settings_;
  TFileLock& lock_;
  TLogger* logger_;
  std::unique_ptr<QTcpSocket> TCPClient;
};

} // namespace tarvel
