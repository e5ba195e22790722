/*
 * Turns the way a run ended into one English line for the terminal. EndingLine quotes the file
 * name and picks the text by the kind of ending; for an error it puts in the phrase for the
 * number, and for an error or a break it appends hints drawn from the command-line words. The
 * pieces are fragments to be joined: each hint brings its own leading "; ", and no piece ends in a
 * full stop or a line end.
 */
#include "session/ending_text.h"

#include "session/command_tail.h"
#include "session/settings.h"

namespace kazmap::host {

namespace {

// What each run-time error means to a user of this program.
std::string ErrorMeaning(int n, const std::string& file, bool mouse_present,
                         const std::string& lines_from) {
  // The file name arrives already quoted by the caller, so it goes into the phrases as it is.
  switch (n) {
    case 5:
      return "a text position off the screen (the editing screen needs the "
             "25-line console; " +
             (lines_from.empty() ? "KAZMAP_LINES=20" : lines_from) +
             " is too short for it)";
    case 6:
      return "a counter overflowed";
    case 7:
      return "no memory for the buffer of " + file;
    case 9:
      return "a point beyond the point list";
    case 24:
      return "the printer does not answer";
    case 25:
      return "the drive reported a write fault; " + file + " was not written";
    case 27:
      return "the printer is out of paper";
    case 52:
    case 54:
    case 55:
      return "a file channel was used wrongly";
    case 57:
      return "an input/output error of the drive; " + file + " was not written";
    case 61:
      return "the disk is full; " + file +
             " was not written, and a file it would replace is kept";
    case 64:
      return "'" + file +
             "' is not a valid file name: the name needs 1 to 8 bytes "
             "before .KAZ and no dot of its own (DOS 8.3 parts), none of "
             "the characters \"+,:;<=>[]|*? or control characters, and a "
             "whole path (drive and folders) of at most 129 bytes";
    case 67:
      return "the folder has no room for " + file +
             ", or no file handle is free";
    case 68:
      // Without a driver the start-up stops before any file is named.
      return mouse_present ? "a device is not ready: the drive of " + file +
                                 " does not exist"
                           : "a device is not ready: no mouse driver "
                             "(KAZMAP_MOUSE=none)";
    case 70:
      return file +
             " is write-protected, or another program holds it (the disk "
             "is read-only or the file is locked)";
    case 71:
      return "the drive of " + file + " is not ready (its folder has gone)";
    case 72:
      return "the disk of " + file + " is not of a known kind";
    case 75:
      return file +
             " cannot be written (a read-only file, or the system refused "
             "it)";
    case 76:
      return "a folder in the path of " + file + " does not exist";
    // A number without a phrase of its own still gives a usable line, since the caller has already
    // put the number in front.
    default:
      return "see the program's report on the screen";
  }
}

// Where the words show a user going wrong: an option after the name
// (which became part of the name), a character the name cannot hold.
std::string Hints(const std::vector<std::string>& words) {
  std::string hints;
  // Starts at the second word, because an option hint needs at least one word before the option.
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i].rfind("--", 0) != 0) continue;
    std::string example = "kazmap";
    // The words from the option on come first, then those before it: MY MAP --scale 2 becomes
    // "kazmap --scale 2 MY MAP".
    for (std::size_t j = i; j < words.size(); ++j) example += " " + words[j];
    for (std::size_t j = 0; j < i; ++j) example += " " + words[j];
    hints += "; options go before the name, as in '" + example + "'";
    // The example already holds all the later words, further options included, so one hint is
    // enough.
    break;
  }
  std::string joined;
  // One string for all words, so that a single call covers them; the blank keeps neighbouring
  // words apart.
  for (const std::string& w : words) joined += w + " ";
  for (const std::string& c : CharactersWithoutShiftJis(joined)) {
    hints += "; '" + c + "' has no Shift-JIS form and became '?'";
  }
  return hints;
}

}  // namespace

std::string EndingLine(const platform::Ending& ending,
                       const EndingContext& context) {
  // The name comes from the command line: shown as any quoted input is.
  const std::string file = Quoted(context.file_name);
  switch (ending.kind) {
    case platform::Ending::Kind::kNormal:
      return "";
    case platform::Ending::Kind::kBreak:
      return "the program was stopped (STOP or CTRL+C); " + file +
             " was not written" + Hints(context.words);
    case platform::Ending::Kind::kError:
      return "the program ended with run-time error " +
             std::to_string(ending.error) + ": " +
             ErrorMeaning(ending.error, file, context.mouse_present,
                          context.lines_from) +
             Hints(context.words);
  }
  // Reached only if the kind is none of the cases above; without it the function would end without
  // returning a string.
  return "";
}

std::string UsageLine() {
  return "give the name of the file to edit, as in 'kazmap STAGE1' (kazmap "
         "--help tells more)";
}

}  // namespace kazmap::host
