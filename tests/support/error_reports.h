// The error reports of two runs as every build must show them, whatever
// its compiler, build type or folder: error 5 from the main program (the
// editing screen in the 20-line mode) and error 68 from the mouse module
// (no driver). UTF-8, from the line end before the message to the one
// after the location.
#ifndef KAZMAP_TESTS_SUPPORT_ERROR_REPORTS_H_
#define KAZMAP_TESTS_SUPPORT_ERROR_REPORTS_H_

namespace kazmap::testing {

inline constexpr const char kError5Report[] =
    "\r\n引数が許される範囲ではありません(ERR=5)\r\n"
    "line=[No line number]  module=KAZMAP   at address 0001:62EC\r\n";

inline constexpr const char kError68Report[] =
    "\r\nデバイスが準備されていません(ERR=68)\r\n"
    "module=mouse    at address 0002:3C93\r\n";

}  // namespace kazmap::testing

#endif  // KAZMAP_TESTS_SUPPORT_ERROR_REPORTS_H_
