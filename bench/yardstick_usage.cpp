// The floor beneath the usage run's figure in bench/all.sh: a minimal C++
// program, built and linked as kazmap is (the C++ run-time library shared,
// the same compiler and flags), that prints the three lines kazmap prints
// when it is run without a name, so that kazmap's instructions from start
// to exit (callgrind) can be read against what any such program costs.
#include <iostream>

int main() {
  std::cout << "[航跡図描画装置]は以下のように起動して下さい\n"
               "\n"
               " KAZMAP [拡張子なしのファイル名]\n";
  return 0;
}
