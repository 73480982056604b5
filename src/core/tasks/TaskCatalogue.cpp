// The task catalogue and task settings.
#include "tasks/TaskCatalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lib/FileRead.h"
#include "lib/Strings.h"
#include "lib/Utf8.h"
#include "tasks/TaskKinds.h"

namespace tarvel {

namespace {

// 1-based position of the first occurrence of an ASCII character, 0 when absent. Byte and
// character positions differ, but an ASCII byte never occurs inside a multi-byte UTF-8
// character, so cutting at the byte offset is the same as cutting at the character position.
size_t Pos(const std::string& s, char ch) {
  size_t p = s.find(ch);
  return p == std::string::npos ? 0 : p + 1;
}

} // namespace

TTaskCatalogue::TTaskCatalogue() : TTaskCatalogue(kTaskKinds) {}

TTaskCatalogue::TTaskCatalogue(std::span<const TTaskKind> kinds)
    : Kinds(kinds), Tasks(kinds.size() + 1) {
  for (const TTaskKind& kind : kinds) {
    Tasks[static_cast<size_t>(kind.Id)].Num = kind.InitialNum;
    Tasks[static_cast<size_t>(kind.Id)].IniName = kind.IniName;
  }
}

const TTaskKind* TTaskCatalogue::Kind(int32_t taskId) const {
  if (taskId < 1 || taskId > LastKind()) return nullptr;
  // Kind N is row N - 1.
  return &Kinds[static_cast<size_t>(taskId - 1)];
}

Status TTaskCatalogue::ParseTaskData(int32_t taskId, const std::string& data) {
  if (!Kind(taskId)) return "Неверный номер задания " + std::to_string(taskId);
  TTask& task = Tasks[static_cast<size_t>(taskId)];

  size_t p = Pos(data, ':');
  // Without ':', the value is the kind's count: "5" gives five tasks. Anything that is not a
  // number is refused.
  if (p < 1) {
    int32_t num = 0;
    if (!StrToInt32(data, num)) return "Ошибка в ini-файле - неверное число " + data;
    task.Num = num;
    return kOk;
  }

  std::string rest = data;
  while (!rest.empty()) {
    std::string address = utf8::Trim(std::string_view(rest).substr(0, p - 1));
    rest.erase(0, p);
    AddressBindingsUsed = true;
    size_t b = Pos(rest, ';');
    if (address != ClientIP) {
      if (b > 0) rest.erase(0, b);
      p = Pos(rest, ':');
      // An entry for another address with no ';' after it ends the list, and the search then
      // fails.
      if (p < 1) break;
      continue;
    }
    task.Data = b > 0 ? rest.substr(0, b - 1) : rest;
    // A bound value gives exactly one task of this kind.
    task.Num = 1;
    return kOk;
  }
  // This is also reached when no entry's address equals ClientIP.
  return "Не найдена привязка задания " + std::to_string(taskId) + " - " + task.IniName;
}

Status TTaskCatalogue::ReadWordsFile(int32_t taskId, const std::string& fileName,
                                     const std::string& shownName) {
  if (!Kind(taskId)) return "Неверный номер задания " + std::to_string(taskId);
  TTaskStrings& strings = Tasks[static_cast<size_t>(taskId)].Strings;
  // The list is cleared first, so a failed read leaves an empty dictionary, which word generation
  // refuses.
  strings.clear();

  std::string text;
  const TFileRead read = ReadTextFile(fileName, MaxDictionaryFileBytes, text);
  if (!read.Ok())
    return "Не удается прочитать словарь для задания " + std::to_string(taskId) + " из файла " +
           (shownName.empty() ? fileName : shownName) + " - " +
           FileReadReason(read, MaxDictionaryFileBytes);

  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    // A line with ':' belongs to the address before it and is skipped on other computers; a line
    // without ':' serves every computer.
    size_t p = Pos(line, ':');
    if (p > 0) {
      std::string address = utf8::Trim(std::string_view(line).substr(0, p - 1));
      line.erase(0, p);
      AddressBindingsUsed = true;
      if (address != ClientIP) continue;
    }
    // Trim also removes the CR of CR LF line ends.
    std::string word = utf8::Upper(utf8::Trim(line));
    if (word.empty()) continue; // a blank line holds no word
    strings.push_back(std::move(word));
  }
  return kOk;
}

Status TTaskCatalogue::SelectNextTask() {
  const int32_t last = LastKind();
  // Once past the last kind, every call reports completion again without changing the counters.
  if (CurrentTaskType > last) return AllTasksCompleteMessage;
  ++TaskInBlockNumber;
  auto num = [this] { return Tasks[static_cast<size_t>(CurrentTaskType)].Num; };
  // This branch runs once the block passes the current kind's count. With Num 2, two calls give
  // places 1 and 2; the third moves on to the next kind whose Num is at least 1, skipping kinds
  // with a count of 0.
  if (num() < TaskInBlockNumber) {
    TaskInBlockNumber = 1;
    do {
      if (CurrentTaskType >= last) {
        // CurrentTaskType is parked past the table so that the early return above catches later
        // calls.
        CurrentTaskType = last + 1;
        return AllTasksCompleteMessage;
      }
      ++CurrentTaskType;
    } while (num() < TaskInBlockNumber);
  }
  ++TaskNumber;
  return kOk;
}

void TTaskCatalogue::DeriveFromMonitorWidth(int32_t monitorWidth) {
  // With width 80, (80 - 1) / 8 = 9, the last byte column. A WordTaskXMax of 7 lets a three-letter
  // word at x = 7 end at column 9.
  LetterTaskXMax = (monitorWidth - 1) / 8; // truncates toward zero, as div does
  WordTaskXMax = LetterTaskXMax - 2;
}

} // namespace tarvel
