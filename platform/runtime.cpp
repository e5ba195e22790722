#include "platform/runtime.h"

#include <cstdio>

#include "pc98/sjis.h"
#include "platform/services.h"

namespace kazmap::platform {

namespace {

std::string Hex4(std::uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

void Runtime::ConsoleWrite(std::string_view bytes) {
  services_.machine.console.Write(bytes);
}

bool Runtime::StartUpChecks() {
  const pc98::DosSystem& dos = services_.machine.dos;
  const int version = dos.version_major * 100 + dos.version_minor;
  if (version < 200) return false;
  if (version < 210) {
    ConsoleWrite("\r\n");
    ConsoleWrite(pc98::Utf8ToSjis("MS-DOS 2.10 以降が必要です"));
    ConsoleWrite("\r\n");
    return false;
  }
  // The program runs with the system's break checking off.
  break_check_at_start_ = services_.machine.dos.break_check;
  services_.machine.dos.break_check = false;
  return true;
}

void Runtime::RaiseError(int n, CallSite site) {
  if (n <= 0 || n > 255) n = 5;
  ending_ = Ending{Ending::Kind::kError, n};
  services_.print.Abandon();
  ConsoleWrite("\r\n");
  ConsoleWrite(MessageText(n));
  ConsoleWrite("\r\n");
  if (site.part().reports_line) {
    ConsoleWrite("line=");
    ConsoleWrite("[No line number]  ");
  }
  ConsoleWrite("module=");
  ConsoleWrite(site.part().report_name);
  ConsoleWrite(" at address ");
  ConsoleWrite(Hex4(site.segment()) + ":" + Hex4(site.offset()));
  ConsoleWrite("\r\n");
  EndSequence();
}

void Runtime::Break() {
  services_.machine.console.DiscardKeys();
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
  pc98::Machine& m = services_.machine;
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
  services_.surface.RestoreSurface();
  m.dos.break_check = break_check_at_start_;
  throw ProgramEnded{ending_};
}

}  // namespace kazmap::platform
