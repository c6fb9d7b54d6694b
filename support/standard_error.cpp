/*
 * Composes messages for the sysop and sends them through the machine's DOS. file_account makes the
 * closing part of a line, which a caller can put into the text for tell_sysop.
 */
#include "support/standard_error.h"

#include <algorithm>

#include "platform/host/files.h"
#include "platform/pc/dos.h"

namespace support {

namespace {

constexpr std::uint16_t kStandardError = 2;

}  // namespace

void tell_sysop(Context& c, std::string_view text) {
  std::string line = "tallyscope: ";
  line += text;
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    // The count is 16 bits wide, so a longer line goes out in pieces of at most 65535 bytes.
    const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(rest.size(), 0xFFFFu));
    c.machine.dos.write(kStandardError, reinterpret_cast<const std::uint8_t*>(rest.data()), n);
    rest.remove_prefix(n);
  }
}

std::string file_account(Context& c, std::string_view doing, std::string_view dos_path,
                         std::uint16_t error, std::string_view reason) {
  if (dos_path.empty()) return {};
  const host::PathAccount account = c.machine.dos.explain(dos_path, error);
  std::string text = " (";
  text += doing;
  text += ' ';
  text += dos_path;
  // The host path is added only when it tells more than the DOS path.
  if (!account.host.empty() && account.host != dos_path) {
    text += ", which is ";
    text += account.host;
  }
  text += ": ";
  text += reason.empty() ? std::string_view(account.reason) : reason;
  text += ')';
  return text;
}

}  // namespace support
