// Lists written by hand for people (the README, the runner's manual page, the sample settings,
// the pupils' command reference) name what the tables hold: a row added or removed without
// them fails here. The runner's own help is built from the tables.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "TestFiles.h"
#include "interpreter/Instructions.h"
#include "tasks/TaskKinds.h"

namespace tarvel::testing {
namespace {

std::string Source(const std::string& path) { return ReadFile(TARVEL_SOURCE_DIR "/" + path); }

// The part of Text from the first From to the first Until after it.
std::string Between(const std::string& text, const std::string& from, const std::string& until) {
  const size_t a = text.find(from);
  if (a == std::string::npos) return {};
  const size_t b = text.find(until, a + from.size());
  return text.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

std::set<std::string> Matches(const std::string& text, const std::regex& re) {
  std::set<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
    out.insert((*it)[1].str());
  return out;
}

std::set<std::string> SpecHeads() {
  std::set<std::string> out;
  for (const TTaskKind& k : kTaskKinds) out.insert(k.SpecHead);
  return out;
}

TEST(ListsAgree, TheTaskFormsOfTheReadmeAndTheManualPageAreTheTable) {
  // README: `head:…` in the sentence that lists the forms.
  const std::string readme = Between(Source("README.md"), "SPEC forms:", ".\n");
  EXPECT_EQ(Matches(readme, std::regex("`([a-z0-9-]+)[:`]")), SpecHeads());
  // The manual page: the forms after --task, "\-" standing for "-".
  std::string man = Between(Source("packaging/man/tarvel-run.1"), "по заданию:", "\n.TP");
  man = std::regex_replace(man, std::regex(R"(\\-)"), "-");
  EXPECT_EQ(Matches(man, std::regex(R"(([a-z0-9-]+)(?::|,|\.|$))")), SpecHeads());
  for (const TTaskKind& k : kTaskKinds)
    EXPECT_NE(man.find(k.SpecForm), std::string::npos) << k.SpecForm;
  // --new-task names the range of kinds.
  EXPECT_NE(Source("packaging/man/tarvel-run.1").find("вида 1..." + std::to_string(LastTaskID)),
            std::string::npos);
}

TEST(ListsAgree, TheSampleSettingsShowEveryKindsKeys) {
  // The kinds' lines go where the template's [Tasks] section marks them.
  const std::string tasks = Between(Source("data/tarvel.ini.in"), "\n[Tasks]", "\n[");
  EXPECT_NE(tasks.find("\n@TASK_KINDS@\n"), std::string::npos);
  // Each kind's lines show its key and every setting it reads after it.
  for (const TTaskKind& k : kTaskKinds) {
    const std::set<std::string> keys =
        Matches("\n" + std::string(k.Sample), std::regex(R"(\n;?([A-Za-z0-9]+)=)"));
    EXPECT_TRUE(keys.count(k.SettingsKey)) << k.SettingsKey;
    for (const TKindSetting& setting : k.Settings)
      EXPECT_TRUE(keys.count(setting.Key)) << k.SettingsKey << ": " << setting.Key;
  }
}

TEST(ListsAgree, TheCommandReferenceListsEveryCommand) {
  const std::string table =
      Between(Source("data/help.htm"), "<h2 id=\"commands\">", "</table>");
  std::set<std::string> words;
  for (const TInstruction& in : kInstructions) words.insert(std::string(in.Word));
  EXPECT_EQ(Matches(table, std::regex(R"(<code>([A-Z]+)[ <])")), words);
}

TEST(ListsAgree, TheFlagTableNamesEveryCommandButTheJumps) {
  const std::string table =
      Between(Source("data/help.htm"), "<h3 id=\"flagtable\">", "</table>");
  std::set<std::string> words; // the jumps are one cell, "переходы"
  for (const TInstruction& in : kInstructions)
    if (in.Jump == TJump::None) words.insert(std::string(in.Word));
  EXPECT_EQ(Matches(table, std::regex(R"(<code>([A-Z]+)</code>)")), words);
}

} // namespace
} // namespace tarvel::testing
