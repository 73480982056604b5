#pragma once
// A lesson set on the teacher's computer: a settings file whose "Tasks" section has exactly the
// keys and meaning of the workbench's own, and the data files it names (dictionaries, the game
// program), so that every workbench of the class takes one plan from the teacher. The section
// is read and written by the settings file's own functions, and checked by reading it as the
// workbench reads its plan. The wire form is a reply block of the print protocol:
//   request  "GetLesson\nhave=VERSION[\ntoken=TOKEN][\nrefused=REASON]"
//   replies  "NoLesson", "SameLesson[\nlesson=ID]",
//            "Lesson\nversion=V[\nlesson=ID\ntoken=T\nseed=S]\ntasks=BASE64\nfile=NAME;BASE64"...
// A workbench that knows lessons by their identity sends "token=" (empty the first time); only
// such a workbench is given the lesson's identity, its token and its seed, which an earlier
// workbench would take for a broken reply.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/Status.h"
#include "tasks/TaskKind.h"

namespace tarvel {

class TTaskCatalogue;

inline const std::string LessonSection = "Tasks";
inline const std::string GetLessonCommand = "GetLesson";
inline const std::string NoLessonReply = "NoLesson";
inline const std::string SameLessonReply = "SameLesson";
inline const std::string LessonReplyHead = "Lesson";

// Bounds: the settings text and the files together, and how many files travel. Base64 of the
// whole stays below the reply block limit.
constexpr size_t MaxLessonBytes = 512 * 1024;
constexpr size_t MaxLessonFiles = 8;
constexpr size_t MaxLessonFileName = 128;

struct TLessonFile {
  std::string Name; // as the lesson's settings name it, without folders
  std::string Bytes;
};

struct TLesson {
  std::string Text; // the lesson file as saved: a "Tasks" section
  std::vector<TLessonFile> Files;
  bool Empty() const { return Text.empty(); }
  // Changes whenever the text or a file changes; empty for no lesson.
  std::string Version() const;
};

// The monitor whose cells and rows a plan's coordinates and words must fit: the workbench's
// default unless the reader knows its own.
using TLessonMonitor = TMonitorSize;

// The keys of the "Tasks" section in file order, read through the settings file.
Status ReadLessonKeys(const std::string& path,
                      std::vector<std::pair<std::string, std::string>>& keys);
// Writes the keys as the "Tasks" section of Path (replacing the file).
Status WriteLessonKeys(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& keys);

// Reads the plan of the lesson file at Path into Catalogue, as the workbench reads its own
// "Tasks" section; data files are found through FindDataFile. Refused (Russian reason): a file
// without the section, a key the plan does not read, any value the plan refuses. DataFiles
// receives the names of the data files the plan asked for. A plan no pupil could solve on
// Monitor is refused too: a cell range outside the monitor or reversed, a word longer than a
// row, a game whose program cannot be read.
Status ReadLessonPlan(const std::string& path,
                      const std::function<std::string(const std::string&)>& findDataFile,
                      TTaskCatalogue& catalogue, std::vector<std::string>* dataFiles = nullptr,
                      const TLessonMonitor& monitor = {});

// As ReadLessonPlan, on the teacher's computer: a plan that binds kinds to pupils' addresses is
// read as each of those computers reads it (the teacher's own address is none of them), and the
// catalogue is the first one's; a refusal names the address.
Status ReadClassLessonPlan(const std::string& path,
                           const std::function<std::string(const std::string&)>& findDataFile,
                           TTaskCatalogue& catalogue, std::vector<std::string>* dataFiles = nullptr,
                           const TLessonMonitor& monitor = {});

// Where a pupil's computer reads a data file a lesson names: the file that travelled with the
// lesson into Folder (by its file name, whatever folder the teacher's copy lay in), else for a
// plain file name the installation's own (Installed: never the working folder, which may be the
// pupil's). Anything else (an absolute path, "..", a folder) is read nowhere: empty, and
// Refusal gets the Russian reason.
std::string PupilLessonFile(const std::string& name, const std::string& folder,
                            const std::function<std::string(const std::string&)>& installed,
                            std::string& refusal);

// Loads a lesson file for serving: its text and the data files its plan names that lie beside
// it, which travel with it. Checked as above with a fresh catalogue, a data file found beside
// the lesson, else through Installed (the teacher's own copy of the workbench's files); one the
// lesson does not name itself (a default) and found nowhere is left to the workbench's own.
Status LoadLesson(const std::string& path, TLesson& lesson,
                  const std::function<std::string(const std::string&)>& installed = {});

// What the server gives one workbench with a lesson: the lesson's identity (the time it was
// first published, kept by the server), the workbench's token (told apart from another with the
// same address, host and login) and the seed its tasks are made from.
struct TLessonGrant {
  std::string Lesson;
  std::string Token;
  uint32_t Seed = 0;
  bool Empty() const { return Lesson.empty(); }
};
// A token as the server makes them: 16 hexadecimal digits.
bool ValidLessonToken(std::string_view token);
// A lesson's identity as the server makes them ("20261217-104000"); nothing a path could misuse.
bool ValidLessonId(std::string_view id);
// The seed of a workbench's tasks in a lesson.
uint32_t LessonSeed(std::string_view lessonId, std::string_view token);

// WithToken: the workbench knows lesson identities (Token may still be empty).
std::string EncodeLessonRequest(const std::string& haveVersion, const std::string& refused = "",
                                const std::string& token = "", bool withToken = false);
// False when Command is no lesson request. KnowsTokens: the request carried "token=".
bool DecodeLessonRequest(std::string_view command, std::string& haveVersion, std::string& refused,
                         std::string* token = nullptr, bool* knowsTokens = nullptr);
std::string EncodeLessonReply(const TLesson& lesson, const TLessonGrant& grant = {});
// A "Lesson" reply into Lesson (and the grant it carries, when asked); the Russian reason when
// broken or past the bounds.
Status DecodeLessonReply(std::string_view reply, TLesson& lesson, TLessonGrant* grant = nullptr);

// Every key the plan reads, in the order it reads them, with the value taken when the key is
// absent. Kind is the kind whose count the key holds, 0 for an option of the kind above it.
struct TLessonKey {
  std::string Key;
  std::string Default;
  int32_t Kind = 0;
};
std::vector<TLessonKey> LessonKeys();

// One task of the plan generated as the workbench would: its texts, its --task SPEC and, for an
// expression, the answer key; Error when the generator refuses.
struct TLessonTry {
  std::string Key; // the kind's settings key
  int32_t Kind = 0;
  std::vector<std::string> Lines;
  std::string Spec;
  bool HasAnswer = false;
  int32_t Answer = 0;
  std::string Error;
};
// Each kind of the plan with a count above 0, once, with the settings' own machine.
Status TryLesson(const std::string& path,
                 const std::function<std::string(const std::string&)>& findDataFile, uint32_t seed,
                 std::vector<TLessonTry>& tries);

// Writes the lesson into Folder (the settings as "lesson.ini", the files by name) and returns the
// settings file's path in Path.
Status WriteLessonFolder(const TLesson& lesson, const std::string& folder, std::string& path);

} // namespace tarvel
