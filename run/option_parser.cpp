#include "run/option_parser.h"

#include <getopt.h>

#include <cstring>
#include <set>

#include "session/settings.h"

namespace kazmap::host {

namespace {

// getopt_long's number for the long option at `index` of the table: above
// every character, so that it never meets a short option's.
constexpr int kLongBase = 256;

bool IsOptionWord(const char* word) {
  return word[0] == '-' && word[1] != '\0';
}

const OptionSpec* FindShort(std::span<const OptionSpec> decls, char c) {
  for (const OptionSpec& s : decls) {
    if (s.short_name != 0 && s.short_name == c) return &s;
  }
  return nullptr;
}

// A word of one dash and more than one letter is a short option with its
// value joined to it ("-ofile.png"), or refused whole: not a cluster of
// short options, nor a long option with one dash ("-scale", "-output").
bool SingleDashWordTaken(std::span<const OptionSpec> decls,
                         std::string_view word) {
  if (word.size() <= 2 || word[1] == '-') return true;
  const OptionSpec* s = FindShort(decls, word[1]);
  if (s == nullptr || s->value != OptionSpec::Value::kRequired) return false;
  return !(s->name.size() > 1 && word.substr(1).starts_with(s->name));
}

// Whether the word ("--name" or "--name=value") gives the long option's
// whole name.
bool NamesWhole(std::string_view word, const OptionSpec& decl) {
  return word.starts_with("--") &&
         word.substr(2, word.find('=') - 2) == decl.name;
}

std::optional<ParsedOptions> Refuse(OptionRefusal* refusal,
                                    OptionRefusal::Kind kind, std::string word,
                                    std::string message) {
  *refusal = {kind, std::move(word), std::move(message)};
  return std::nullopt;
}

std::optional<ParsedOptions> Unknown(OptionRefusal* refusal,
                                     std::string_view word) {
  return Refuse(refusal, OptionRefusal::Kind::kUnknown, std::string(word),
                "unknown option '" + Quoted(word) + "'");
}

}  // namespace

std::optional<ParsedOptions> ParseOptions(const std::vector<std::string>& args,
                                          std::span<const OptionSpec> decls,
                                          bool in_order,
                                          OptionRefusal* refusal) {
  // getopt_long's tables: the short options ("+" stops at the first word
  // that is no option; ":" tells a missing value from an unknown option),
  // and the long ones, numbered after their decls.
  std::string shorts = in_order ? "+:" : ":";
  std::vector<std::string> names;
  names.reserve(decls.size());
  std::vector<option> longs;
  for (std::size_t i = 0; i < decls.size(); ++i) {
    const OptionSpec& s = decls[i];
    if (s.short_name != 0) {
      shorts += s.short_name;
      if (s.value == OptionSpec::Value::kRequired) shorts += ':';
    }
    names.emplace_back(s.name);
    const int has_arg =
        s.value == OptionSpec::Value::kRequired   ? required_argument
        : s.value == OptionSpec::Value::kOptional ? optional_argument
                                                  : no_argument;
    longs.push_back({names.back().c_str(), has_arg, nullptr,
                     kLongBase + static_cast<int>(i)});
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  // getopt_long reorders the words it is given: a copy of its own.
  std::vector<std::string> words = args;
  std::string program = "kazmap";
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size()) + 1;

  ParsedOptions parsed;
  // The words given as a value of their own ("--lines", "20"), which a
  // "--" among them does not make the end of the options.
  std::set<const char*> values;
  optind = 0;  // glibc: start afresh
  opterr = 0;  // the refusals are ours
  for (;;) {
    // The next word getopt_long will read: refused first when it has one
    // dash and several letters that are no short option with its value.
    int next = optind == 0 ? 1 : optind;
    if (!in_order) {
      while (next < argc && !IsOptionWord(argv[next])) ++next;
    }
    if (next < argc && IsOptionWord(argv[next]) &&
        !SingleDashWordTaken(decls, argv[next])) {
      return Unknown(refusal, argv[next]);
    }
    int index = -1;
    const int c =
        getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), &index);
    if (c == -1) break;
    if (c == '?' || c == ':') {
      const std::string word = argv[optind - 1];
      const bool is_long = optopt >= kLongBase;
      const OptionSpec* decl =
          is_long ? &decls[static_cast<std::size_t>(optopt - kLongBase)]
                  : FindShort(decls, static_cast<char>(optopt));
      // An abbreviation of a long option is no option of ours.
      if (is_long && !NamesWhole(word, *decl)) return Unknown(refusal, word);
      if (c == ':' && decl != nullptr) {
        const std::string given = word.substr(0, word.find('='));
        return Refuse(refusal, OptionRefusal::Kind::kNeedsValue, word,
                      Quoted(given) + " takes a value");
      }
      if (is_long) {
        return Refuse(refusal, OptionRefusal::Kind::kTakesNoValue, word,
                      "--" + std::string(decl->name) + " takes no value");
      }
      return Unknown(refusal, word);
    }
    GivenOption given;
    // The option's word: the one before its value when the value stood
    // apart.
    const bool apart = optarg != nullptr && optarg == argv[optind - 1];
    const std::string_view word = argv[optind - (apart ? 2 : 1)];
    if (apart) values.insert(argv[optind - 1]);
    if (c >= kLongBase) {
      given.decl = &decls[static_cast<std::size_t>(c - kLongBase)];
      // The whole name only: getopt_long would take an abbreviation.
      if (!NamesWhole(word, *given.decl)) return Unknown(refusal, word);
      given.given = "--" + std::string(given.decl->name);
    } else {
      given.decl = FindShort(decls, static_cast<char>(c));
      given.given = std::string{'-', static_cast<char>(c)};
    }
    if (optarg != nullptr) given.value = optarg;
    parsed.options.push_back(std::move(given));
  }
  parsed.double_dash = optind > 1 && std::strcmp(argv[optind - 1], "--") == 0 &&
                       values.count(argv[optind - 1]) == 0;
  for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[i]);
  return parsed;
}

}  // namespace kazmap::host
