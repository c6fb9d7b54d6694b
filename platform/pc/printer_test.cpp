/*
 * Runs Printer through a whole Machine, first with no device, then with a fake line, then with a
 * real host file. The Machine constructor copies the host parts, so each test sets its lpt entries
 * before it builds the machine.
 */
#include "platform/pc/printer.h"

#include <gtest/gtest.h>

#include "platform/host/files_printer.h"
#include "platform/pc/machine.h"
#include "testing/fake_host.h"
#include "testing/fake_line.h"

namespace pc {
namespace {

TEST(PrinterTest, UnwiredPortsTimeOut) {
  rig::FakeHost host;
  Machine m(host.parts());
  // Ports 0 to 2 are valid but have no device; -1, 3 and 8 fall outside the lpt array. Both cases
  // must look alike to the caller.
  for (int port : {-1, 0, 1, 2, 3, 8}) {
    EXPECT_EQ(m.printer.print_char(port, 'A') & Printer::kTimeOut, Printer::kTimeOut) << port;
    EXPECT_EQ(m.printer.status(port) & Printer::kTimeOut, Printer::kTimeOut) << port;
  }
}

TEST(PrinterTest, WiredPortPrintsUntilTheDeviceStopsTaking) {
  rig::FakeHost host;
  rig::FakeLine lpt2;
  host.parts().lpt[1] = &lpt2;
  Machine m(host.parts());
  EXPECT_EQ(m.printer.status(1), Printer::kNotBusy | Printer::kSelected);
  EXPECT_EQ(m.printer.print_char(1, 'O'), Printer::kNotBusy | Printer::kSelected);
  EXPECT_EQ(m.printer.print_char(1, 'K'), Printer::kNotBusy | Printer::kSelected);
  EXPECT_EQ(lpt2.sent(), "OK");
  EXPECT_EQ(m.printer.print_char(0, 'X') & Printer::kTimeOut, Printer::kTimeOut);  // LPT1 unwired
  lpt2.write_room = 0;
  // Neither of the two attempts in print_char gets its byte taken, so '!' is reported as a
  // time-out and never reaches the line.
  EXPECT_EQ(m.printer.print_char(1, '!') & Printer::kTimeOut, Printer::kTimeOut);
  EXPECT_EQ(lpt2.sent(), "OK");
}

TEST(PrinterTest, HostFilePrinterAppends) {
  rig::FakeHost host;
  host.write_file("LPT1.TXT", "before ");
  std::string error;
  auto lpt1 = host::open_printer(host.path("LPT1.TXT"), error);
  ASSERT_NE(lpt1, nullptr) << error;
  host.parts().lpt[0] = lpt1.get();
  Machine m(host.parts());
  for (char c : std::string_view("line\r\n")) m.printer.print_char(0, static_cast<std::uint8_t>(c));
  // The file is read while the printer is still open, which works because print_char pumps the
  // device after every byte.
  EXPECT_EQ(host.read_file("LPT1.TXT"), "before line\r\n");

  EXPECT_EQ(host::open_printer(host.path("NODIR/LPT2.TXT"), error), nullptr);
  EXPECT_NE(error.find("NODIR"), std::string::npos);
}

}  // namespace
}  // namespace pc
