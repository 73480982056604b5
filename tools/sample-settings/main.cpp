// Writes the sample settings the program ships with: the template with its "@TASK_KINDS@" line
// replaced by the kinds' own lines, so that a new kind's key appears there with its row.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tasks/TaskKinds.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tarvel-sample-settings TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string out;
  std::string line;
  int marks = 0;
  while (std::getline(text, line)) {
    if (line == "@TASK_KINDS@") {
      out += tarvel::SampleTaskSettings();
      ++marks;
    } else {
      out += line + "\n";
    }
  }
  if (marks != 1) {
    std::cerr << argv[1] << ": expected one @TASK_KINDS@ line, found " << marks << "\n";
    return 1;
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out;
  return file.flush() ? 0 : 1;
}
