#include "run/option_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kazmap::host {
namespace {

using Args = std::vector<std::string>;
using Value = OptionSpec::Value;

// A command with kaztool's kinds of options.
const std::vector<OptionSpec> kSpecs = {{"help", 'h'},
                                        {"output", 'o', Value::kRequired},
                                        {"scale", 0, Value::kRequired},
                                        {"path", 0, Value::kOptional},
                                        {"no-path"}};

// The options as "given=value" (or "given" alone) and the operands.
struct Read {
  Args options, operands;
  bool double_dash = false;
};

Read Parse(const Args& args, bool in_order) {
  OptionRefusal refusal;
  const auto parsed = ParseOptions(args, kSpecs, in_order, &refusal);
  EXPECT_TRUE(parsed) << refusal.message;
  Read read;
  if (!parsed) return read;
  for (const GivenOption& o : parsed->options) {
    read.options.push_back(o.given + (o.value ? "=" + *o.value : ""));
  }
  read.operands = parsed->operands;
  read.double_dash = parsed->double_dash;
  return read;
}

TEST(ParseOptionsTest, TheFormsBothCommandsTake) {
  struct Case {
    Args args;
    bool in_order;
    Args options, operands;
    bool double_dash;
  } cases[] = {
      {{"A.KAZ", "-o", "a.png", "--scale=2", "--scale", "3"},
       false,
       {"-o=a.png", "--scale=2", "--scale=3"},
       {"A.KAZ"},
       false},
      // A short option's value joined to it; a long one's after "=".
      {{"-oa.png", "--output=b.png", "-h"},
       false,
       {"-o=a.png", "--output=b.png", "-h"},
       {},
       false},
      // An optional value only after "=".
      {{"--path", "yes", "--path=no"},
       false,
       {"--path", "--path=no"},
       {"yes"},
       false},
      // "-" is a word of its own; "--" ends the options, in any order.
      {{"-", "-o", "-"}, false, {"-o=-"}, {"-"}, false},
      {{"a", "--", "-o", "b"}, false, {}, {"a", "-o", "b"}, true},
      // In order, the first word that is no option ends them.
      {{"--scale", "2", "NAME", "-o", "x"},
       true,
       {"--scale=2"},
       {"NAME", "-o", "x"},
       false},
      {{"-", "-o", "x"}, true, {}, {"-", "-o", "x"}, false},
      // "--" as an option's value ends nothing.
      {{"--output", "--", "NAME"}, true, {"--output=--"}, {"NAME"}, false},
      {{"--", "--help"}, true, {}, {"--help"}, true},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    const Read read = Parse(c.args, c.in_order);
    EXPECT_EQ(read.options, c.options);
    EXPECT_EQ(read.operands, c.operands);
    EXPECT_EQ(read.double_dash, c.double_dash);
  }
}

TEST(ParseOptionsTest, RefusalsNameTheWord) {
  struct Case {
    Args args;
    OptionRefusal::Kind kind;
    const char* word;
    const char* message;
  } cases[] = {
      {{"-x"}, OptionRefusal::Kind::kUnknown, "-x", "unknown option '-x'"},
      {{"--nothing=1"},
       OptionRefusal::Kind::kUnknown,
       "--nothing=1",
       "unknown option '--nothing=1'"},
      // A long option with one dash, a cluster, a short option whose
      // "value" would spell its long name: refused whole.
      {{"a", "-scale", "2"},
       OptionRefusal::Kind::kUnknown,
       "-scale",
       "unknown option '-scale'"},
      {{"-output", "a.png"},
       OptionRefusal::Kind::kUnknown,
       "-output",
       "unknown option '-output'"},
      {{"-hh"}, OptionRefusal::Kind::kUnknown, "-hh", "unknown option '-hh'"},
      // No abbreviations, with or without a value.
      {{"--sca", "2"},
       OptionRefusal::Kind::kUnknown,
       "--sca",
       "unknown option '--sca'"},
      {{"--outp=a"},
       OptionRefusal::Kind::kUnknown,
       "--outp=a",
       "unknown option '--outp=a'"},
      {{"--pa"},
       OptionRefusal::Kind::kUnknown,
       "--pa",
       "unknown option '--pa'"},
      {{"a", "-o"}, OptionRefusal::Kind::kNeedsValue, "-o", "-o takes a value"},
      {{"--scale"},
       OptionRefusal::Kind::kNeedsValue,
       "--scale",
       "--scale takes a value"},
      {{"--no-path=yes"},
       OptionRefusal::Kind::kTakesNoValue,
       "--no-path=yes",
       "--no-path takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    OptionRefusal refusal;
    EXPECT_FALSE(ParseOptions(c.args, kSpecs, false, &refusal));
    EXPECT_EQ(refusal.kind, c.kind);
    EXPECT_EQ(refusal.word, c.word);
    EXPECT_EQ(refusal.message, c.message);
  }
}

}  // namespace
}  // namespace kazmap::host
