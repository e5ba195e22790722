#include "kaztool/command.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "editor/flight_space_format.h"
#include "host/png_reader.h"
#include "host/png_writer.h"
#include "host/settings.h"
#include "kaztool/files.h"
#include "kaztool/output_name.h"
#include "kaztool/picture.h"
#include "kaztool/points_text.h"
#include "pc98/sjis.h"

#ifndef KAZTOOL_VERSION
#define KAZTOOL_VERSION "unknown"
#endif

namespace kazmap::kaztool {

namespace {

const char kHelp[] =
    "Usage: kaztool COMMAND ARGUMENTS...\n"
    "Check, draw and convert the flight-space files (NAME.KAZ) that kazmap\n"
    "writes.\n"
    "\n"
    "Commands:\n"
    "  check FILE...\n"
    "      Check that each file holds exactly the bytes kazmap writes; print\n"
    "      each fault as FILE:LINE: what on standard output.\n"
    "  show FILE -o OUT.png|OUT.svg [--scale N] [--underlay PICTURE.png]\n"
    "       [--no-path]\n"
    "      Draw the 513 x 385 grid area with the points, the path between\n"
    "      them and their numbers; --scale 1 to 8 makes each pixel N x N,\n"
    "      --underlay puts a PNG picture under the grid, --no-path leaves\n"
    "      out the path and the numbers.\n"
    "  export FILE [--format csv|json]\n"
    "      Print the points in UTF-8: CSV rows index,x,y (the default) or\n"
    "      JSON {\"name\": ..., \"points\": [[x, y], ...]}.\n"
    "  import POINTS.csv|POINTS.json -o NAME.KAZ [--format csv|json]\n"
    "      Write the file kazmap would write for these points under that\n"
    "      name; NAME must be a name kazmap takes (at most 8 bytes).\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and end\n"
    "      --version  show the version and end\n"
    "\n"
    "Exit status: 0 all went well; 1 a file did not check or an input was\n"
    "refused; 2 a usage error, or a file that cannot be read or written.\n";

int Usage(std::ostream& err, const std::string& message) {
  err << "kaztool: " << message << "\n"
      << "Try 'kaztool --help' for more information.\n";
  return kUsage;
}

int Message(std::ostream& err, const std::string& message, int status) {
  err << "kaztool: " << message << "\n";
  return status;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         Lower(s.substr(s.size() - suffix.size())) == suffix;
}

// The words of one command: operands in order, and the options given.
struct Words {
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;  // by long name
  std::set<std::string> flags;
};

// Splits a command's words. valued: the long options that take a value
// ("--name VALUE" or "--name=VALUE"; "-o" stands for "--output"); flags:
// those that take none. "--" ends the options.
std::optional<Words> SplitWords(std::span<const std::string> args,
                                const std::set<std::string>& valued,
                                const std::set<std::string>& flags,
                                std::string* error) {
  Words words;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string word = args[i];
    if (!options || word == "-" || !word.starts_with("-")) {
      words.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options = false;
      continue;
    }
    if (word == "-o") word = "--output";
    std::optional<std::string> value;
    if (const std::size_t eq = word.find('='); eq != std::string::npos) {
      value = word.substr(eq + 1);
      word.resize(eq);
    }
    const std::string name = word.substr(word.starts_with("--") ? 2 : 1);
    if (valued.count(name) != 0) {
      if (!value) {
        if (i + 1 >= args.size()) {
          *error = "option " + host::Quoted(args[i]) + " needs a value";
          return std::nullopt;
        }
        value = args[++i];
      }
      words.values[name] = *value;
    } else if (flags.count(name) != 0 && !value) {
      words.flags.insert(name);
    } else {
      *error = "unknown option " + host::Quoted(args[i]);
      return std::nullopt;
    }
  }
  return words;
}

// The file's name in its fault lines: as given, whatever its length (a
// listing for tools, as a compiler's), but with its control bytes and
// invalid UTF-8 escaped.
void PrintFaults(std::ostream& os, const std::string& file,
                 const editor::FlightSpaceContents& contents) {
  const std::string shown = host::Escaped(file);
  for (const editor::FormatFault& f : contents.faults) {
    os << shown << ":" << f.line << ": " << f.what << "\n";
  }
}

// Reads and checks a file for show and export; the status when it fails.
std::optional<int> LoadChecked(const std::string& file, std::ostream& err,
                               editor::FlightSpaceContents* contents) {
  std::string bytes, error;
  if (!ReadInput(file, kFlightSpaceInput, &bytes, &error)) {
    return Message(err, error, kUsage);
  }
  *contents = editor::ReadFlightSpaceFile(bytes);
  if (!contents->ok()) {
    PrintFaults(err, file, *contents);
    return kRefused;
  }
  return std::nullopt;
}

int Check(const Words& words, std::ostream& out, std::ostream& err) {
  if (words.operands.empty()) return Usage(err, "check needs a FILE");
  int status = kOk;
  for (const std::string& file : words.operands) {
    std::string bytes, error;
    if (!ReadInput(file, kFlightSpaceInput, &bytes, &error)) {
      status = std::max(status, Message(err, error, kUsage));
      continue;
    }
    const editor::FlightSpaceContents contents =
        editor::ReadFlightSpaceFile(bytes);
    PrintFaults(out, file, contents);
    if (!contents.ok()) status = std::max(status, kRefused);
  }
  return status;
}

int Show(const Words& words, std::ostream& err) {
  if (words.operands.size() != 1) return Usage(err, "show takes one FILE");
  const auto output = words.values.find("output");
  if (output == words.values.end())
    return Usage(err, "show needs -o OUT.png or -o OUT.svg");
  const std::string& out_path = output->second;
  const bool svg = EndsWithNoCase(out_path, ".svg");
  if (!svg && !EndsWithNoCase(out_path, ".png")) {
    return Usage(err, "the picture " + host::Quoted(out_path) +
                          " must end in .png or .svg");
  }
  int scale = 1;
  if (const auto s = words.values.find("scale"); s != words.values.end()) {
    const std::string& v = s->second;
    if (v.size() != 1 || v[0] < '1' || v[0] > '0' + kMaxScale) {
      return Usage(err, "--scale takes a whole number from 1 to 8, not '" +
                            host::Quoted(v) + "'");
    }
    scale = v[0] - '0';
  }
  editor::FlightSpaceContents contents;
  if (auto status = LoadChecked(words.operands[0], err, &contents)) {
    return *status;
  }
  std::string underlay_bytes, error;
  host::Image underlay;
  const auto u = words.values.find("underlay");
  if (u != words.values.end()) {
    if (!ReadInput(u->second, host::kPictureFile, &underlay_bytes, &error) ||
        !host::DecodePng(underlay_bytes, host::Quoted(u->second), &underlay,
                         &error)) {
      return Message(err, error, kUsage);
    }
  }
  const bool path = words.flags.count("no-path") == 0;
  bool written = false;
  if (svg) {
    const std::string text = PictureSvg(
        contents.points, scale, path, pc98::SjisToUtf8(contents.file_name),
        underlay_bytes, underlay.width(), underlay.height());
    written = WriteFileAtomically(out_path, text, &error);
  } else {
    PictureOptions options;
    options.scale = scale;
    options.path = path;
    if (u != words.values.end()) options.underlay = &underlay;
    host::Image image;
    DrawPicture(contents.points, options, image);
    written = host::WritePng(out_path, image, &error);
  }
  return written ? kOk : Message(err, error, kUsage);
}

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
  if (read.fault) {
    err << host::Escaped(input) << ":" << read.fault->line << ": "
        << read.fault->what << "\n";
    return kRefused;
  }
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

}  // namespace

int RunKaztool(const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
  for (const std::string& word : args) {
    if (word == "--") break;
    if (word == "--help" || word == "-h") {
      out << kHelp;
      return kOk;
    }
    if (word == "--version") {
      out << "kaztool " << KAZTOOL_VERSION << "\n";
      return kOk;
    }
  }
  if (args.empty()) return Usage(err, "no command given");
  const std::string& command = args[0];
  const std::span<const std::string> rest(args.data() + 1, args.size() - 1);
  std::string error;
  std::optional<Words> words;
  if (command == "check") {
    words = SplitWords(rest, {}, {}, &error);
    if (words) return Check(*words, out, err);
  } else if (command == "show") {
    words =
        SplitWords(rest, {"output", "scale", "underlay"}, {"no-path"}, &error);
    if (words) return Show(*words, err);
  } else if (command == "export") {
    words = SplitWords(rest, {"format"}, {}, &error);
    if (words) return Export(*words, out, err);
  } else if (command == "import") {
    words = SplitWords(rest, {"output", "format"}, {}, &error);
    if (words) return Import(*words, err);
  } else {
    return Usage(err, "unknown command '" + host::Quoted(command) + "'");
  }
  return Usage(err, error);
}

}  // namespace kazmap::kaztool
