// The page's C library has no code page 932 converter: the machine's
// conversions come from the tables that sjisgen takes from the host's
// converter at build time, which give exactly the same results.
#include "pc98/sjis.h"
#include "pc98/sjis_table.h"

namespace kazmap::pc98 {

std::string Utf8ToSjis(std::string_view utf8) {
  return sjis_table::Utf8ToSjis(utf8);
}

std::string SjisToUtf8(std::string_view sjis) {
  return sjis_table::SjisToUtf8(sjis);
}

}  // namespace kazmap::pc98
