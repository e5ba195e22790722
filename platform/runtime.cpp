#include "platform/runtime.h"

#include <cstdio>

#include "pc98/sjis.h"
#include "platform/frame.h"

namespace kazmap::platform {

namespace {

struct Message {
  int number;
  const char* text;  // UTF-8; shown in Shift-JIS
};

// The message table. Each text ends with "(ERR=n)".
constexpr Message kMessages[] = {
    {2, "構文が正しくありません(ERR=2)"},
    {3, "戻り先がありません(ERR=3)"},
    {4, "読み込むデータがありません(ERR=4)"},
    {5, "引数が許される範囲ではありません(ERR=5)"},
    {6, "計算結果がオーバーフローしました(ERR=6)"},
    {7, "メモリが足りません(ERR=7)"},
    {9, "配列の添字が許される範囲にありません(ERR=9)"},
    {10, "配列が二重に定義されています(ERR=10)"},
    {11, "０で割り算をしました(ERR=11)"},
    {13, "データの型が一致しません(ERR=13)"},
    {14, "文字列の領域が足りません(ERR=14)"},
    {16, "式が複雑すぎます(ERR=16)"},
    {19, "エラー処理から戻る先がありません(ERR=19)"},
    {20, "エラー処理の外から戻ろうとしました(ERR=20)"},
    {24, "デバイスから応答がありません(ERR=24)"},
    {25, "デバイスが異常です(ERR=25)"},
    {27, "用紙がありません(ERR=27)"},
    {39, "該当する場合がありません(ERR=39)"},
    {40, "変数が必要です(ERR=40)"},
    {50, "レコードのデータが大きすぎます(ERR=50)"},
    {51, "内部エラーが発生しました(ERR=51)"},
    {52, "ファイル名･ファイル番号が不適切です(ERR=52)"},
    {53, "ファイルが見つかりません(ERR=53)"},
    {54, "ファイルモードが不適切です(ERR=54)"},
    {55, "ファイルは既に開かれています(ERR=55)"},
    {56, "レコード定義が使われています(ERR=56)"},
    {57, "I/O デバイス に異常があります(ERR=57)"},
    {58, "ファイルは既に存在します(ERR=58)"},
    {59, "レコードの長さが不適切です(ERR=59)"},
    {61, "ディスクに書き込むスペースがありません(ERR=61)"},
    {62, "ファイルの終わりを越えて読もうとしました(ERR=62)"},
    {63, "レコード番号が不適切です(ERR=63)"},
    {64, "ファイル名が不適切です(ERR=64)"},
    {67, "ファイルが多すぎます(ERR=67)"},
    {68, "デバイスが準備されていません(ERR=68)"},
    {69, "通信バッファがあふれました(ERR=69)"},
    {70, "ファイル･ディスクが書き込み禁止です(ERR=70)"},
    {71, "ディスクが準備されていません(ERR=71)"},
    {72, "ディスクが異常です(ERR=72)"},
    {73, "この機能は使えません(ERR=73)"},
    {74, "別のディスクへ名前を変えることはできません(ERR=74)"},
    {75, "パス名が不適切です(ERR=75)"},
    {76, "パス名が見つかりません(ERR=76)"},
};

constexpr const char* kUndefined =
    "未定義のエラーが発生しました(ERR=?"
    "?)";

std::string Hex4(std::uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

std::string Runtime::MessageText(int n) {
  for (const Message& m : kMessages) {
    if (m.number == n) return pc98::Utf8ToSjis(m.text);
  }
  return pc98::Utf8ToSjis(kUndefined);
}

void Runtime::ConsoleWrite(std::string_view bytes) {
  frame_.machine.console.Write(bytes);
}

bool Runtime::StartUpChecks() {
  const pc98::DosSystem& dos = frame_.machine.dos;
  const int version = dos.version_major * 100 + dos.version_minor;
  if (version < 200) return false;
  if (version < 210) {
    ConsoleWrite("\r\n");
    ConsoleWrite(pc98::Utf8ToSjis("MS-DOS 2.10 以降が必要です"));
    ConsoleWrite("\r\n");
    return false;
  }
  // The program runs with the system's break checking off.
  break_check_at_start_ = frame_.machine.dos.break_check;
  frame_.machine.dos.break_check = false;
  return true;
}

void Runtime::RaiseError(int n, CallSite site) {
  if (n <= 0 || n > 255) n = 5;
  ending_ = Ending{Ending::Kind::kError, n};
  frame_.print.Abandon();
  ConsoleWrite("\r\n");
  ConsoleWrite(MessageText(n));
  ConsoleWrite("\r\n");
  if (site.module() == Module::kMain) {
    ConsoleWrite("line=");
    ConsoleWrite("[No line number]  ");
  }
  ConsoleWrite("module=");
  ConsoleWrite(site.module() == Module::kMain ? "KAZMAP  " : "mouse   ");
  ConsoleWrite(" at address ");
  ConsoleWrite(Hex4(site.segment()) + ":" + Hex4(site.offset()));
  ConsoleWrite("\r\n");
  EndSequence();
}

void Runtime::Break() {
  frame_.machine.console.DiscardKeys();
  ending_ = Ending{Ending::Kind::kBreak, 0};
  ConsoleWrite("*Break*");
  EndSequence();
}

void Runtime::EndProgram() {
  ending_ = Ending{};
  EndSequence();
}

void Runtime::CloseFiles() {
  // A channel leaves the table before its close, so that an error raised by
  // the close restarts the end sequence without closing it twice.
  for (int n = 1; n < ChannelTable::kCount; ++n) {
    if (OutputChannel* c = channels_.Detach(n)) c->Close();
  }
}

void Runtime::EndSequence() {
  CloseFiles();
  pc98::Machine& m = frame_.machine;
  if (ending_.kind != Ending::Kind::kNormal && !m.dos.input_redirected() &&
      !m.console.output_redirected()) {
    ConsoleWrite("\r\n");
    ConsoleWrite(pc98::Utf8ToSjis("何かキーを押してください"));
    // The brief pause before the prompt waits takes no time here: the
    // machine has no clock, and keys typed before it are discarded below.
    m.console.DiscardKeys();
    m.console.SetAwaitingKey(true);
    while (!m.console.KeyWaiting()) m.Step();
    m.console.ReadKeyNoWait();
    m.console.SetAwaitingKey(false);
    ConsoleWrite("\r\n");
  }
  frame_.surface.RestoreSurface();
  m.dos.break_check = break_check_at_start_;
  throw ProgramEnded{ending_};
}

}  // namespace kazmap::platform
