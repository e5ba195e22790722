/*
 * Turns the words of a command line into one command's work and an exit status. RunKaztool picks
 * an option list by the command's name, SplitWords parses the remaining words against it into a
 * Words, and the command's function works from that. Those functions settle usage faults before
 * they open an input, then load and check what they read, build the result in memory and write it
 * last. The loading and checking helpers hand back an optional status: empty means go on, a value
 * is what the command returns at once.
 */
#include "kaztool/command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "editor/flight_space_format.h"
#include "hostfs/journal_file.h"
#include "hostfs/png_reader.h"
#include "hostfs/png_writer.h"
#include "kaztool/files.h"
#include "kaztool/output_name.h"
#include "kaztool/picture.h"
#include "kaztool/points_text.h"
#include "kaztool/transform.h"
#include "pc98/sjis.h"
#include "pictures/playback.h"
#include "run/option_parser.h"
#include "run/options.h"
#include "session/settings.h"

#ifndef KAZTOOL_VERSION
// Applies when the build defines no version of its own; --version then prints this word.
#define KAZTOOL_VERSION "unknown"
#endif

namespace kazmap::kaztool {

namespace {

// The limits in this text (scale 1 to 8, 8 references, speeds 0.5 to 100, 500 points) are written
// out by hand, while the code compares against constants such as kMaxScale and
// host::kMaxReferencePaths. A changed constant needs a change here and in the matching error
// message.
const char kHelpText[] =
    "Usage: kaztool COMMAND ARGUMENTS...\n"
    "Check, draw and convert the flight-space files (NAME.KAZ) that kazmap\n"
    "writes.\n"
    "\n"
    "Commands:\n"
    "  check FILE...\n"
    "      Check that each file holds exactly the bytes kazmap writes; print\n"
    "      each fault as FILE:LINE: what on standard output.\n"
    "  show FILE -o OUT.png|OUT.svg [--format png|svg] [--scale N]\n"
    "       [--underlay PICTURE.png] [--no-path] [--reference OTHER.KAZ]...\n"
    "       [--animate [--preview-speed N]]\n"
    "      Draw the 513 x 385 grid area with the points, the path between\n"
    "      them and their numbers; --scale 1 to 8 makes each pixel N x N,\n"
    "      --underlay puts a PNG picture under the grid, --no-path leaves\n"
    "      out the path and the numbers. --reference (up to 8 times) draws\n"
    "      another file's path faintly under this one, each in its own\n"
    "      colour, named in a legend. --animate writes an animated PNG\n"
    "      (APNG, 30 frames a second, looping; no GIF) of a marker moving\n"
    "      along the path at --preview-speed points a second (0.5 to 100,\n"
    "      default 4). The format follows OUT's ending unless --format is\n"
    "      given; -o - writes to standard output.\n"
    "  export FILE [--format csv|json]\n"
    "      Print the points in UTF-8: CSV rows index,x,y (the default) or\n"
    "      JSON {\"name\": ..., \"points\": [[x, y], ...]}.\n"
    "  import POINTS.csv|POINTS.json -o NAME.KAZ [--format csv|json]\n"
    "      Write the file kazmap would write for these points under that\n"
    "      name; NAME must be a name kazmap takes (at most 8 bytes).\n"
    "  transform FILE -o NAME.KAZ|- [OPERATION...] [--clamp]\n"
    "      Write the file kazmap would write for FILE's points changed by the\n"
    "      operations, in the order given:\n"
    "        --reverse         the points in the opposite order\n"
    "        --mirror x|y      x to 511 - x, or y to 383 - y\n"
    "        --move DX,DY      DX added to every x, DY to every y\n"
    "        --scale F[,G]     x scaled by F, y by G (G is F unless given),\n"
    "          [--about X,Y]   about X,Y, else (255.5, 191.5), the middle\n"
    "        --resample N      N points evenly spaced along the path\n"
    "        --simplify EPS    Ramer-Douglas-Peucker: a point is dropped when\n"
    "                          it lies within EPS pixels of the simpler path\n"
    "        --smooth N        N points evenly spaced along a centripetal\n"
    "                          Catmull-Rom curve through the points\n"
    "        --join OTHER.KAZ  OTHER's points after these\n"
    "      Each result is rounded to whole numbers, halves away from zero. A\n"
    "      point that ends outside 0-511 x 0-383 is refused with its number,\n"
    "      or with --clamp put on the nearest edge; more than 500 are\n"
    "      refused. -o - writes to standard output, under FILE's own name.\n"
    "  recover JOURNAL -o NAME.KAZ\n"
    "      Write the file kazmap would have written for the points of a run\n"
    "      that ended unsaved, from its journal (kept in\n"
    "      $XDG_STATE_HOME/kazmap, else ~/.local/state/kazmap). A damaged\n"
    "      journal is read up to its last good record, and one line says\n"
    "      where it was cut.\n"
    "\n"
    "A FILE, POINTS, PICTURE, OTHER or JOURNAL of - is standard input (one of "
    "them).\n"
    "Options may stand before or after the operands, as --name VALUE or\n"
    "--name=VALUE; -- ends them.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and end\n"
    "      --version  show the version and end\n"
    "\n"
    "Exit status: 0 all went well; 1 a file did not check or an input was\n"
    "refused; 2 a usage error, or a file that cannot be read or written.\n";

// Returns the status as well as printing, so a caller can refuse and leave in one statement:
// return Usage(err, ...).
int Usage(std::ostream& err, const std::string& message) {
  err << "kaztool: " << message << "\n"
      << "Try 'kaztool --help' for more information.\n";
  return kUsage;
}

// The caller chooses the status, because the same form of line serves refusals (1), unreadable or
// unwritable files (2) and Recover's notice about a cut journal, which goes with success (0).
int Message(std::ostream& err, const std::string& message, int status) {
  err << "kaztool: " << message << "\n";
  return status;
}

// Changes the ASCII letters A to Z alone, whatever the locale. The bytes of a multi-byte UTF-8
// character lie outside that range and pass through unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The suffix must be given in lower case, since s alone is lowered. The size test comes first
// because the subtraction would wrap around for a name shorter than the suffix. For "A.PNG" and
// ".png", the last 4 of 5 bytes are lowered to ".png" and match.
bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         Lower(s.substr(s.size() - suffix.size())) == suffix;
}

// The words of one command: operands in order, and the options given.
struct Words {
  std::vector<std::string> operands;
  // Holds one value per option, the last one given. An option that may be repeated, such as
  // --reference or --join, has to be read from in_order instead.
  std::map<std::string, std::string> values;  // by long name
  // Long names of the options that came without a value, so -h is found here as "help".
  std::set<std::string> flags;
  // Every option in the order given, by long name, with its value or "".
  std::vector<std::pair<std::string, std::string>> in_order;
};

// The options each command takes, besides --help (-h) and --version;
// all go through the parser kazmap's options go through.
using Value = host::OptionSpec::Value;
constexpr host::OptionSpec kHelp{"help", 'h'};
constexpr host::OptionSpec kVersion{"version"};
constexpr host::OptionSpec kOutput{"output", 'o', Value::kRequired};
constexpr host::OptionSpec kFormat{"format", 0, Value::kRequired};
const std::vector<host::OptionSpec> kNoCommandOptions = {kHelp, kVersion};
const std::vector<host::OptionSpec> kCheckOptions = {kHelp, kVersion};
// --scale is a pixel size here but a factor in kTransformOptions. Both reach their command as the
// text given and are parsed there, so the two meanings do not meet.
const std::vector<host::OptionSpec> kShowOptions = {
    kHelp,
    kVersion,
    kOutput,
    kFormat,
    {"scale", 0, Value::kRequired},
    {"underlay", 0, Value::kRequired},
    {"no-path"},
    {"animate"},
    {"preview-speed", 0, Value::kRequired},
    {"reference", 0, Value::kRequired}};
const std::vector<host::OptionSpec> kExportOptions = {kHelp, kVersion, kFormat};
const std::vector<host::OptionSpec> kImportOptions = {kHelp, kVersion, kOutput,
                                                      kFormat};
const std::vector<host::OptionSpec> kRecoverOptions = {kHelp, kVersion,
                                                       kOutput};
// Apart from --output and --clamp, and --about which amends a --scale, what stands here is an
// operation: Transform passes its name and value to ParseOperation. A new operation has to be
// added both here and there.
const std::vector<host::OptionSpec> kTransformOptions = {
    kHelp,
    kVersion,
    kOutput,
    {"reverse"},
    {"mirror", 0, Value::kRequired},
    {"move", 0, Value::kRequired},
    {"scale", 0, Value::kRequired},
    {"about", 0, Value::kRequired},
    {"resample", 0, Value::kRequired},
    {"simplify", 0, Value::kRequired},
    {"smooth", 0, Value::kRequired},
    {"join", 0, Value::kRequired},
    {"clamp"}};

// The words of one command as the parser gave them: the operands, the
// latest value of each option, --help or --version.
std::optional<Words> SplitWords(std::span<const std::string> args,
                                const std::vector<host::OptionSpec>& decls,
                                std::string* error) {
  host::OptionRefusal refusal;
  const auto parsed =
      host::ParseOptions(std::vector<std::string>(args.begin(), args.end()),
                         decls, /*in_order=*/false, &refusal);
  if (!parsed) {
    *error = refusal.message;
    return std::nullopt;
  }
  Words words;
  words.operands = parsed->operands;
  for (const host::GivenOption& o : parsed->options) {
    const std::string name(o.decl->name);
    // Recorded for options with and without a value, so Transform can see --reverse in its place
    // among the others. A flag gets "" as its value.
    words.in_order.emplace_back(name, o.value.value_or(""));
    // Sorts by whether a value came with the option. Assigning through [] lets a later value
    // replace an earlier one: --scale 2 --scale 4 leaves "4" in values, while in_order keeps both.
    if (o.value) {
      words.values[name] = *o.value;
    } else {
      words.flags.insert(name);
    }
  }
  return words;
}

// The bytes of an input the command line names, at most what its kind
// holds: "-" is standard input.
bool ReadInput(const std::string& name, const host::FileKind& kind,
               std::string* bytes, std::string* error) {
  // Only the exact word "-" means standard input; a file of that name can still be named as "./-".
  if (name == "-") return ReadStandardInput(kind, bytes, error);
  return ReadInputFile(name, kind, bytes, error);
}

// Standard input can be read once: "-" may stand for one input alone.
std::optional<int> StandardInputOnce(std::ostream& err,
                                     std::vector<std::string> inputs) {
  // The count runs over all the inputs of a command together, so callers must gather operands and
  // option values into one list first. One "-" passes; "check - -" is refused before anything is
  // read.
  if (std::count(inputs.begin(), inputs.end(), "-") < 2) return std::nullopt;
  return Usage(err, "standard input (-) can be read only once");
}

// The file's name in its fault lines: as given, whatever its length (a
// listing for tools, as a compiler's), but with its control bytes and
// invalid UTF-8 escaped.
void PrintFaults(std::ostream& os, const std::string& file,
                 const editor::FlightSpaceContents& contents) {
  // Escaping keeps a newline in a file name from splitting a FILE:LINE: what line in two.
  const std::string shown = host::Escaped(file);
  for (const editor::FormatFault& f : contents.faults) {
    os << shown << ":" << f.line << ": " << f.what << "\n";
  }
}

// Reads and checks a file for show, export and transform; the status when
// it fails, with every fault or (first_only) the first on standard error.
std::optional<int> LoadChecked(const std::string& file, std::ostream& err,
                               editor::FlightSpaceContents* contents,
                               bool first_only = false) {
  std::string bytes, error;
  // A file that cannot be read gives status 2, while one that was read but holds faults gives 1
  // below. Scripts can tell the two apart by the exit status.
  if (!ReadInput(file, kFlightSpaceInput, &bytes, &error)) {
    return Message(err, error, kUsage);
  }
  *contents = editor::ReadFlightSpaceFile(bytes);
  if (!contents->ok()) {
    // Drops the later faults from *contents itself, not just from the printout. That does no harm
    // because callers return on a status and do not look at the contents again.
    if (first_only) contents->faults.resize(1);
    PrintFaults(err, file, *contents);
    return kRefused;
  }
  return std::nullopt;
}

int Check(const Words& words, std::ostream& out, std::ostream& err) {
  if (words.operands.empty()) return Usage(err, "check needs a FILE");
  if (auto status = StandardInputOnce(err, words.operands)) return *status;
  // The statuses are ordered by weight, 0, 1, 2, and std::max keeps the heaviest seen. A faulty
  // file followed by an unreadable one ends in 2, and a good file after them does not lower it.
  int status = kOk;
  for (const std::string& file : words.operands) {
    std::string bytes, error;
    if (!ReadInput(file, kFlightSpaceInput, &bytes, &error)) {
      // One unreadable file does not end the run: its message goes to err and the remaining files
      // are still checked.
      status = std::max(status, Message(err, error, kUsage));
      continue;
    }
    const editor::FlightSpaceContents contents =
        editor::ReadFlightSpaceFile(bytes);
    // Faults are the result of this command, so they go to out; LoadChecked sends the same lines
    // to err, where out is kept for the command's own output.
    PrintFaults(out, file, contents);
    if (!contents.ok()) status = std::max(status, kRefused);
  }
  return status;
}

// A speed in points a second: a decimal number within the preview's range.
bool ParseSpeed(const std::string& text, double* speed) {
  const char* end = text.data() + text.size();
  double v = 0;
  // std::from_chars ignores the locale and accepts neither leading spaces nor a plus sign. It
  // stops at the first character it cannot use, so at must equal end or "4x" would pass as 4.
  const auto [at, ec] = std::from_chars(text.data(), end, v);
  // std::from_chars also reads "nan" and "inf". A NaN makes both range comparisons false and would
  // slip through without the isfinite test. *speed is left alone unless the whole text is
  // accepted.
  if (ec != std::errc() || at != end || !std::isfinite(v) ||
      v < host::kMinPreviewSpeed || v > host::kMaxPreviewSpeed) {
    return false;
  }
  *speed = v;
  return true;
}

int Show(const Words& words, std::ostream& out, std::ostream& err) {
  if (words.operands.size() != 1) return Usage(err, "show takes one FILE");
  const auto output = words.values.find("output");
  if (output == words.values.end())
    return Usage(err, "show needs -o OUT.png or -o OUT.svg");
  const std::string& out_path = output->second;
  // The picture's format: --format, else the name's ending; "-" (standard
  // output) is PNG unless --format says SVG.
  bool svg = false;
  // --format wins over the ending, so -o OUT.png --format svg writes SVG under that name. Without
  // --format, an ending other than .png or .svg is a usage error, not a guess.
  if (const auto f = words.values.find("format"); f != words.values.end()) {
    if (f->second != "png" && f->second != "svg") {
      return Usage(err, "--format takes png or svg, not '" +
                            host::Quoted(f->second) + "'");
    }
    svg = f->second == "svg";
  } else if (out_path != "-") {
    svg = EndsWithNoCase(out_path, ".svg");
    if (!svg && !EndsWithNoCase(out_path, ".png")) {
      return Usage(err, "the picture " + host::Quoted(out_path) +
                            " must end in .png or .svg (or give --format)");
    }
  }
  const auto u = words.values.find("underlay");
  // Taken from in_order because values would keep just the last --reference. The order given is
  // also the order in which the paths are loaded and passed on to be drawn.
  std::vector<std::string> reference_files;
  for (const auto& [name, value] : words.in_order) {
    if (name == "reference") reference_files.push_back(value);
  }
  if (reference_files.size() > host::kMaxReferencePaths) {
    return Usage(err, "--reference may be given at most 8 times, not " +
                          std::to_string(reference_files.size()));
  }
  // The references, the file shown and the underlay share one standard input, so all of them go
  // into the same count.
  std::vector<std::string> inputs = reference_files;
  inputs.push_back(words.operands[0]);
  if (u != words.values.end()) inputs.push_back(u->second);
  if (auto status = StandardInputOnce(err, inputs)) return *status;
  int scale = 1;
  if (const auto s = words.values.find("scale"); s != words.values.end()) {
    const std::string& v = s->second;
    // Accepts exactly one digit, so "08", "10" and "2.5" are refused by their length. The upper
    // test builds a character from '0' + kMaxScale, which works as long as kMaxScale is a single
    // digit.
    if (v.size() != 1 || v[0] < '1' || v[0] > '0' + kMaxScale) {
      return Usage(err, "--scale takes a whole number from 1 to 8, not '" +
                            host::Quoted(v) + "'");
    }
    // The digit's distance from '0' is its value: '3' gives 3.
    scale = v[0] - '0';
  }
  const bool animate = words.flags.count("animate") != 0;
  double speed = host::kDefaultPreviewSpeed;
  if (const auto v = words.values.find("preview-speed");
      v != words.values.end()) {
    // Refused, not ignored, so a speed given for a still picture does not pass unnoticed.
    if (!animate) return Usage(err, "--preview-speed goes with --animate");
    if (!ParseSpeed(v->second, &speed)) {
      return Usage(err,
                   "--preview-speed takes points a second, from 0.5 to 100, "
                   "not '" +
                       host::Quoted(v->second) + "'");
    }
  }
  // Tested on the format finally chosen, so it catches both an .svg ending and --format svg.
  if (animate && svg) {
    return Usage(err,
                 "--animate writes an animated PNG (APNG): -o OUT.png, not "
                 "SVG");
  }
  editor::FlightSpaceContents contents;
  if (auto status = LoadChecked(words.operands[0], err, &contents)) {
    return *status;
  }
  // Each reference checked as check does; a bad one refused with its
  // first fault.
  std::vector<host::ReferencePath> references;
  for (const std::string& file : reference_files) {
    editor::FlightSpaceContents other;
    if (auto status = LoadChecked(file, err, &other, true)) return *status;
    // The name is turned from Shift_JIS, the encoding in the file's header, into UTF-8 before it
    // is handed to the drawing code.
    references.push_back({pc98::SjisToUtf8(other.file_name), other.points});
  }
  std::string underlay_bytes, error;
  host::Image underlay;
  if (u != words.values.end()) {
    // The underlay is decoded for SVG too: PictureSvg is given the PNG's bytes together with the
    // width and height that decoding found. Without --underlay both the bytes and the image stay
    // as they were constructed.
    if (!ReadInput(u->second, host::kPictureFile, &underlay_bytes, &error) ||
        !host::DecodePng(underlay_bytes, host::Quoted(u->second), &underlay,
                         &error)) {
      return Message(err, error, kUsage);
    }
  }
  const bool path = words.flags.count("no-path") == 0;
  std::string picture;
  if (svg) {
    picture = PictureSvg(contents.points, scale, path,
                         pc98::SjisToUtf8(contents.file_name), underlay_bytes,
                         underlay.width(), underlay.height(), references);
  } else {
    PictureOptions options;
    options.scale = scale;
    options.path = path;
    // Points at the local image, which must stay alive until the drawing below is done. The
    // pointer is set only when --underlay was given.
    if (u != words.values.end()) options.underlay = &underlay;
    options.references = references;
    bool encoded = false;
    if (animate) {
      const std::vector<host::AnimationFrame> frames =
          AnimationFrames(contents.points, options, speed);
      encoded = host::EncodeAnimatedPng(frames, 0, &picture, &error);
    } else {
      host::Image image;
      DrawPicture(contents.points, options, image);
      encoded = host::EncodePng(image, &picture, &error);
    }
    // An encoding failure counts as a file that cannot be written, so it gives status 2; nothing
    // has been put at out_path yet.
    if (!encoded) {
      return Message(
          err, "cannot write " + host::Quoted(out_path) + ": " + error, kUsage);
    }
  }
  // Made whole in memory, then put in place: a picture already there stays
  // as it was unless the new one is all written.
  if (out_path == "-") {
    out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
    return kOk;
  }
  return WriteFileAtomically(out_path, picture, &error)
             ? kOk
             : Message(err, error, kUsage);
}

// Hands back a given --format unchecked, so the caller must still refuse words other than csv and
// json. Empty means neither the option nor the ending decides, as for "-", which has no ending;
// Import then asks for --format.
std::optional<std::string> Format(const Words& words, std::string_view file) {
  if (const auto f = words.values.find("format"); f != words.values.end()) {
    return f->second;
  }
  if (EndsWithNoCase(file, ".json")) return "json";
  if (EndsWithNoCase(file, ".csv")) return "csv";
  return std::nullopt;
}

int Export(const Words& words, std::ostream& out, std::ostream& err) {
  if (words.operands.size() != 1) return Usage(err, "export takes one FILE");
  // The default is fixed and does not depend on a file name, since the operand here is the
  // flight-space file and the points go to standard output.
  const std::string format =
      words.values.count("format") != 0 ? words.values.at("format") : "csv";
  if (format != "csv" && format != "json") {
    return Usage(
        err, "--format takes csv or json, not '" + host::Quoted(format) + "'");
  }
  editor::FlightSpaceContents contents;
  if (auto status = LoadChecked(words.operands[0], err, &contents)) {
    return *status;
  }
  // The name from the header appears in the JSON alone; the CSV rows have no place for it.
  out << (format == "csv" ? PointsCsv(contents.points)
                          : PointsJson(pc98::SjisToUtf8(contents.file_name),
                                       contents.points));
  return kOk;
}

int Import(const Words& words, std::ostream& err) {
  if (words.operands.size() != 1) {
    return Usage(err, "import takes one POINTS file");
  }
  const std::string& input = words.operands[0];
  const auto output = words.values.find("output");
  if (output == words.values.end())
    return Usage(err, "import needs -o NAME.KAZ");
  if (output->second == "-") {
    return Usage(err,
                 "import needs -o NAME.KAZ, not -: the file's header line "
                 "holds its name");
  }
  const std::optional<std::string> format = Format(words, input);
  if (!format) {
    return Usage(err, "cannot tell the format of " + host::Quoted(input) +
                          ": name it .csv or .json, or give --format");
  }
  if (*format != "csv" && *format != "json") {
    return Usage(
        err, "--format takes csv or json, not '" + host::Quoted(*format) + "'");
  }
  std::string text, error;
  if (!ReadInput(input, kPointsInput, &text, &error)) {
    return Message(err, error, kUsage);
  }
  const ReadPoints read =
      *format == "csv" ? ParsePointsCsv(text) : ParsePointsJson(text);
  // Printed in the same FILE:LINE: what form as PrintFaults, without the "kaztool: " prefix, so
  // one tool can read both.
  if (read.fault) {
    err << host::Escaped(input) << ":" << read.fault->line << ": "
        << read.fault->what << "\n";
    return kRefused;
  }
  // The name stored inside the file is derived from the output path, so the two agree. A name
  // kazmap would not take is a refusal (1), not a usage error, and is found before anything is
  // written.
  const OutputName name = HeaderNameForPath(output->second);
  if (!name.fault.empty()) {
    return Message(err, host::Quoted(output->second) + ": " + name.fault,
                   kRefused);
  }
  const std::string bytes =
      editor::ComposeFlightSpaceFile(name.file_name, read.points);
  if (!WriteFileAtomically(output->second, bytes, &error)) {
    return Message(err, error, kUsage);
  }
  return kOk;
}

int Transform(const Words& words, std::ostream& out, std::ostream& err) {
  if (words.operands.size() != 1) return Usage(err, "transform takes one FILE");
  const auto output = words.values.find("output");
  if (output == words.values.end()) {
    return Usage(err, "transform needs -o NAME.KAZ (or -o -)");
  }
  // The operations in the order given; --about belongs to the --scale just
  // before it.
  std::vector<Operation> ops;
  // Entry 0 is FILE and each --join appends its own file, so entry n belongs to the nth --join.
  // The loading loop below depends on this order.
  std::vector<std::string> inputs = {words.operands[0]};
  // True while the last operation read is a --scale that has no --about yet. "--scale 2 --about
  // 0,0 --reverse" is accepted; "--scale 2 --reverse --about 0,0" is refused, as is a second
  // --about for the same --scale.
  bool scale_open = false;
  for (const auto& [name, value] : words.in_order) {
    // These two are not operations and leave scale_open as it is, so "--scale 2 --clamp --about
    // 0,0" still ties the centre to its scale.
    if (name == "output" || name == "clamp") continue;
    std::string error;
    if (name == "about") {
      if (!scale_open) {
        return Usage(err, "--about must follow the --scale it is for");
      }
      // ops is not empty here: scale_open is set just before the scale is appended, so back() is
      // that operation.
      if (!ParseAbout(value, &ops.back(), &error)) return Usage(err, error);
      scale_open = false;
      continue;
    }
    std::optional<Operation> op = ParseOperation(name, value, &error);
    if (!op) return Usage(err, error);
    if (op->kind == Operation::Kind::kJoin) inputs.push_back(value);
    // Both tests of op->kind must come before the move below, which gives the operation away.
    scale_open = op->kind == Operation::Kind::kScale;
    ops.push_back(std::move(*op));
  }
  if (auto status = StandardInputOnce(err, inputs)) return *status;

  editor::FlightSpaceContents contents;
  if (auto status = LoadChecked(inputs[0], err, &contents, true)) {
    return *status;
  }
  // Starts after FILE and advances once per join, in step with the way inputs was filled.
  std::size_t next_input = 1;
  for (Operation& op : ops) {
    if (op.kind != Operation::Kind::kJoin) continue;
    editor::FlightSpaceContents other;
    if (auto status = LoadChecked(inputs[next_input++], err, &other, true)) {
      return *status;
    }
    // The joined points are filled in before Apply runs, so a bad OTHER file ends the command
    // before any operation is carried out.
    op.other = PathOf(other.points);
  }
  std::string refusal;
  const std::optional<Path> path =
      Apply(PathOf(contents.points), ops, &refusal);
  if (!path) return Message(err, refusal, kRefused);
  // Turns the path into points a file can hold. --clamp is passed here and not to Apply, so it
  // acts on the final result and not between operations.
  const std::optional<std::vector<editor::Point>> points =
      FilePoints(*path, words.flags.count("clamp") != 0, &refusal);
  if (!points) return Message(err, refusal, kRefused);

  // On standard output the file keeps the name its header gave it.
  const std::string& out_path = output->second;
  std::string file_name = contents.file_name;
  if (out_path != "-") {
    // The name is checked just for a real output path; "-" would give no usable name, so the
    // input's header name stays.
    const OutputName name = HeaderNameForPath(out_path);
    if (!name.fault.empty()) {
      return Message(err, host::Quoted(out_path) + ": " + name.fault, kRefused);
    }
    file_name = name.file_name;
  }
  const std::string bytes = editor::ComposeFlightSpaceFile(file_name, *points);
  if (out_path == "-") {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return kOk;
  }
  std::string error;
  return WriteFileAtomically(out_path, bytes, &error)
             ? kOk
             : Message(err, error, kUsage);
}

int Recover(const Words& words, std::ostream& err) {
  if (words.operands.size() != 1)
    return Usage(err, "recover takes one JOURNAL");
  const std::string& journal = words.operands[0];
  const auto output = words.values.find("output");
  if (output == words.values.end()) {
    return Usage(err, "recover needs -o NAME.KAZ");
  }
  if (output->second == "-") {
    return Usage(err,
                 "recover needs -o NAME.KAZ, not -: the file's header line "
                 "holds its name");
  }
  std::string bytes, error;
  if (!ReadInput(journal, host::kJournalFile, &bytes, &error)) {
    return Message(err, error, kUsage);
  }
  const host::JournalContents contents = host::ReadJournal(bytes);
  const std::string shown = host::Escaped(journal);
  // Two grades of damage are kept apart: a refused journal ends with status 1 and writes nothing,
  // while a note without a refusal still leaves points that are written below.
  if (contents.refused) {
    return Message(err, shown + ": " + contents.note, kRefused);
  }
  const OutputName name = HeaderNameForPath(output->second);
  if (!name.fault.empty()) {
    return Message(err, host::Quoted(output->second) + ": " + name.fault,
                   kRefused);
  }
  const std::string file =
      editor::ComposeFlightSpaceFile(name.file_name, contents.points);
  if (!WriteFileAtomically(output->second, file, &error)) {
    return Message(err, error, kUsage);
  }
  // A journal cut short is what a kill leaves: the points up to there are
  // the run's, and written.
  if (!contents.note.empty()) {
    // Comes after the write has succeeded, so the line's claim that the points are written holds.
    // The returned status is dropped, and the command ends in 0 even though the journal was cut.
    Message(err,
            shown + ": " + contents.note + "; the " +
                std::to_string(contents.points.size()) +
                " points up to there are written",
            kOk);
  }
  return kOk;
}

}  // namespace

int RunKaztool(const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
  if (args.empty()) return Usage(err, "no command given");
  // The command comes first; without one, only --help and --version.
  const std::string& command = args[0];
  // An empty word or a lone "-" counts as a command name, so it is reported as unknown. A first
  // word such as --help does not, and then stays in rest to be parsed as an option.
  const bool named = command.empty() || command[0] != '-' || command == "-";
  const std::span<const std::string> rest(args.data() + (named ? 1 : 0),
                                          args.size() - (named ? 1 : 0));
  // An unknown name keeps this short list, so "kaztool foo --help" still shows the help, while
  // "kaztool foo --scale 2" fails on the option before the name is refused.
  const std::vector<host::OptionSpec>* decls = &kNoCommandOptions;
  if (command == "check") decls = &kCheckOptions;
  if (command == "show") decls = &kShowOptions;
  if (command == "export") decls = &kExportOptions;
  if (command == "import") decls = &kImportOptions;
  if (command == "transform") decls = &kTransformOptions;
  if (command == "recover") decls = &kRecoverOptions;
  std::string error;
  const std::optional<Words> words = SplitWords(rest, *decls, &error);
  if (!words) return Usage(err, error);
  // Tested before the commands run, so "kaztool show --help" works without the FILE and -o that
  // Show demands. With both given, --help wins over --version.
  if (words->flags.count("help") != 0) {
    out << kHelpText;
    return kOk;
  }
  if (words->flags.count("version") != 0) {
    out << host::VersionText("kaztool", KAZTOOL_VERSION) << "\n";
    return kOk;
  }
  // Reached when the first word began with '-' but asked for neither help nor version, as with a
  // lone "--".
  if (!named) return Usage(err, "no command given");
  if (command == "check") return Check(*words, out, err);
  if (command == "show") return Show(*words, out, err);
  if (command == "export") return Export(*words, out, err);
  if (command == "import") return Import(*words, err);
  if (command == "transform") return Transform(*words, out, err);
  if (command == "recover") return Recover(*words, err);
  return Usage(err, "unknown command '" + host::Quoted(command) + "'");
}

}  // namespace kazmap::kaztool
