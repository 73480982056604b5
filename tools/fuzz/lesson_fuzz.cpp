// libFuzzer target over what a workbench does with a lesson reply from the classroom server:
// the reply decoded, the lesson written into its folder and its plan read and checked with the
// pupil's file rule. The first byte picks the form of the input: a raw reply, or a lesson text
// and one dictionary (split at the first NUL) sent in a well-formed reply, so the fuzzer gets
// past the version check into the settings and plan reading.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "Lesson.h"
#include "tasks/TaskCatalogue.h"

using namespace tarvel;

namespace {

std::string Folder() {
  static const std::string folder = [] {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tarvel-lesson-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "installed");
    return dir.string();
  }();
  return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string reply;
  if (data[0] & 1) {
    const size_t nul = input.find('\0');
    TLesson made;
    made.Text = std::string(input.substr(0, nul));
    if (nul != std::string_view::npos)
      made.Files.push_back({"words.dat", std::string(input.substr(nul + 1))});
    reply = EncodeLessonReply(made);
  } else {
    reply = std::string(input);
  }
  TLesson lesson;
  if (!IsOk(DecodeLessonReply(reply, lesson))) return 0;
  const std::string folder = Folder() + "/lesson";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::string path;
  if (!IsOk(WriteLessonFolder(lesson, folder, path))) return 0;
  const std::string installed = Folder() + "/installed";
  std::string outside;
  TTaskCatalogue catalogue;
  (void)ReadLessonPlan(
      path,
      [&](const std::string& name) {
        return PupilLessonFile(
            name, folder, [&installed](const std::string& n) { return installed + "/" + n; },
            outside);
      },
      catalogue);
  return 0;
}
