/*
 * Maps errno values to short Russian reasons, grouping related codes under one text, and prefixes
 * a reason with an action and a file name.
 */
#include "lib/FileErrors.h"

#include <cerrno>

namespace tarvel {

std::string FileErrorReason(int err) {
  switch (err) {
  case EACCES:
  case EPERM: return "нет доступа";
  case ENOENT: return "файл не найден";
  case ENOTDIR: return "папка не найдена";
  case EISDIR: return "это папка";
  case ENOSPC:
  case EDQUOT:
  case EFBIG: return "нет места на диске";
  case EROFS: return "диск доступен только для чтения";
  case ENAMETOOLONG: return "слишком длинное имя файла";
  case ELOOP: return "символические ссылки замкнуты в кольцо";
  case ENXIO:
  case ENODEV: return "устройство не подключено";
  case EINTR: return "чтение прервано";
  case ETXTBSY:
  case EBUSY: return "файл занят другой программой";
  case EMFILE:
  case ENFILE: return "открыто слишком много файлов";
  // Any unlisted value, zero included, gets the general text with its number appended.
  default: return "ошибка ввода-вывода (код " + std::to_string(err) + ")";
  }
}

// For example, what "Ошибка", file "a.txt" and ENOENT give "Ошибка a.txt: файл не найден".
std::string FileErrorText(const std::string& what, const std::string& fileName, int err) {
  return what + " " + fileName + ": " + FileErrorReason(err);
}

} // namespace tarvel
