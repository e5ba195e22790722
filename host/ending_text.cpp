/*
 * Words the one-line English message for the way a run ended. EndingLine quotes the file name,
 * picks the text by the kind of ending and, for a run-time error, adds the number and the meaning
 * that ErrorMeaning looks up. Nothing is printed here and no state is kept; an empty string means
 * there is nothing to tell.
 */
#include "host/ending_text.h"

#include "host/settings.h"

namespace kazmap::host {

namespace {

// What each run-time error means to a user of this program.
std::string ErrorMeaning(int n, const std::string& file,
                         const std::string& lines_from) {
  // These texts follow a colon in EndingLine, so they have no full stop: error 9 reads "the
  // program ended with run-time error 9: a point beyond the point list".
  switch (n) {
    case 5:
      // Names the setting as the user gave it; when the caller passes none, the variable form
      // stands in.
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
      // The number alone does not tell the two causes apart, so the text names both.
      return "a device is not ready: no mouse driver (KAZMAP_MOUSE=none), or "
             "the drive of " +
             file + " does not exist";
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
    default:
      // EndingLine has already put the number in the line, so an error without a case here can
      // still be identified.
      return "see the program's report on the screen";
  }
}

}  // namespace

std::string EndingLine(const platform::Ending& ending, const std::string& name,
                       const std::string& lines_from) {
  // The name comes from the command line: shown as any quoted input is.
  const std::string file_name = Quoted(name);
  // There is no default: a new kind of ending needs its own case, or it falls through to the empty
  // line below and the user is told nothing.
  switch (ending.kind) {
    case platform::Ending::Kind::kNormal:
      return "";
    case platform::Ending::Kind::kBreak:
      return "the program was stopped (STOP or CTRL+C); " + file_name +
             " was not written";
    case platform::Ending::Kind::kError:
      return "the program ended with run-time error " +
             std::to_string(ending.error) + ": " +
             ErrorMeaning(ending.error, file_name, lines_from);
  }
  return "";
}

std::string UsageLine() {
  return "give the name of the file to edit, as in 'kazmap STAGE1' (kazmap "
         "--help tells more)";
}

}  // namespace kazmap::host
