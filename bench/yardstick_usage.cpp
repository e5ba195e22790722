// The floor beneath the usage run's figure in bench/all.sh: a minimal C++
// program that prints the three lines kazmap prints when it is run without
// a name, so that kazmap's instructions from start to exit (callgrind) can
// be read against what any such program costs. It is built the default way,
// with the same compiler and flags but none of kazmap's own link options:
// the C++ run-time library stays shared here, where kazmap links its own
// copy of it, so the floor is what a plain C++ program costs as most are
// built, not one made cheaper by the same link kazmap chose.
#include <iostream>

int main() {
  std::cout << "[航跡図描画装置]は以下のように起動して下さい\n"
               "\n"
               " KAZMAP [拡張子なしのファイル名]\n";
  return 0;
}
