// The one reader of command-line options that kazmap and kaztool share,
// over glibc's getopt_long, so that both take and refuse the same forms:
// `--name VALUE` and `--name=VALUE`, short options (`-o FILE`, `-oFILE`),
// `--` to end the options, and `-` as a word of its own (standard input
// or output where a file is named). A long option is taken only by its
// whole name (no abbreviation, so that adding an option never changes
// what an old command line means), and a word of one dash and several
// letters (`-scale`) is refused whole rather than read as a cluster of
// short options.
#ifndef KAZMAP_RUN_OPTION_PARSER_H_
#define KAZMAP_RUN_OPTION_PARSER_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kazmap::host {

// One option a command takes.
struct OptionSpec {
  enum class Value : std::uint8_t { kNone, kRequired, kOptional };
  std::string_view name;  // the long name, "scale" for --scale
  char short_name = 0;    // 'o' for -o, or 0 for none
  // kOptional: only as --name=VALUE; --name alone gives no value.
  Value value = Value::kNone;
};

struct GivenOption {
  const OptionSpec* decl = nullptr;
  std::optional<std::string> value;
  std::string given;  // as written, without a value: "--scale", "-o"
};

struct ParsedOptions {
  std::vector<GivenOption> options;  // in the order given
  // The words that are no options, in order: with `in_order`, the first
  // one and every word after it.
  std::vector<std::string> operands;
  // Whether `--` ended the options.
  bool double_dash = false;
};

// Why a command line was refused; `message` is one line, e.g. "unknown
// option '-scale'" or "--lines takes a value". `word` is the refused word
// as given.
struct OptionRefusal {
  enum class Kind : std::uint8_t { kUnknown, kNeedsValue, kTakesNoValue };
  Kind kind = Kind::kUnknown;
  std::string word;
  std::string message;
};

// Reads the options among args (the words after the program's name).
// in_order: the first word that is no option ends the options (kazmap,
// whose name and command tail follow its options); otherwise options may
// stand before, among and after the operands (kaztool). On a refusal,
// nothing and the reason in *refusal.
std::optional<ParsedOptions> ParseOptions(const std::vector<std::string>& args,
                                          std::span<const OptionSpec> decls,
                                          bool in_order,
                                          OptionRefusal* refusal);

}  // namespace kazmap::host

#endif  // KAZMAP_RUN_OPTION_PARSER_H_
