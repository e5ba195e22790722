// The program's fixed texts, in Shift-JIS.
#ifndef KAZMAP_EDITOR_TEXTS_H_
#define KAZMAP_EDITOR_TEXTS_H_

#include <string>

namespace kazmap::editor {

struct Texts {
  std::string usage_title;
  std::string usage_command;
  std::string title;
  std::string edition;
  std::string left_button;
  std::string right_button;
  std::string space_key;
  std::string file_title;
  std::string file_note;
  std::string closing;
  std::string marker;
};

// Converted once, on first use.
const Texts& GetTexts();

}  // namespace kazmap::editor

#endif  // KAZMAP_EDITOR_TEXTS_H_
