#include "comm/serial.h"

#include <gtest/gtest.h>

#include <string>

#include "comm/serial_test_session.h"
#include "console/state.h"
#include "platform/pc/uart.h"
#include "session/program_end.h"

namespace comm {
namespace {

using rig::Backend;
using rig::LineSession;
using namespace pc::uart_bits;

constexpr std::uint16_t kCom1 = 0x3F8;

// Everything the caller's line gets from now on goes through the interrupt back end on COM1.
class InterruptDriver : public ::testing::Test {
 protected:
  InterruptDriver() { comm_open(*t); }

  // Bytes from the caller, taken in by the handler.
  void caller_sends(std::string_view bytes) {
    t.line.feed(bytes);
    t.settle();
  }
  std::string receive_all() {
    std::string got;
    while (input_pending(*t)) got += static_cast<char>(comm_receive(*t));
    return got;
  }

  LineSession t;
};

TEST_F(InterruptDriver, OpenInstallsTheHandlerAndUnmasksTheIrq) {
  EXPECT_EQ(t->comm.port_base, kCom1);
  EXPECT_EQ(t->comm.port_irq, 4);
  EXPECT_EQ(t->comm.irq_vector, 0x0C);
  EXPECT_EQ(t->comm.irq_mask, 0x10);
  EXPECT_NE(t->machine.dos.get_vector(0x0C).handler, nullptr);
  EXPECT_EQ(t->machine.pic.mask() & 0x10, 0);
  const pc::Uart& u = *t->machine.serial.com(0);
  EXPECT_EQ(u.interrupt_enable(), kIerReceive | kIerTransmit);
  EXPECT_EQ(u.modem_control(), kMcrDtr | kMcrRts | kMcrOut2);
  EXPECT_TRUE(u.fifo_enabled());
  EXPECT_EQ(u.receive_trigger(), 14u);
  comm_send(*t, "hello");
  EXPECT_EQ(t.line.sent(), "hello");
  caller_sends("hi");
  EXPECT_EQ(receive_all(), "hi");
  EXPECT_TRUE(carrier_present(*t));
}

TEST_F(InterruptDriver, StopCharacterHoldsOutputUntilAnyNextByte) {
  caller_sends("\x13");
  EXPECT_TRUE(t->comm.output_stopped);
  comm_send(*t, "held");
  EXPECT_EQ(t.line.sent(), "");
  caller_sends("x");
  EXPECT_EQ(t.line.sent(), "held");
  EXPECT_FALSE(input_pending(*t));  // the restarting byte is not input

  // A second stop character while stopped only restarts.
  caller_sends("\x13");
  comm_send(*t, "again");
  caller_sends("\x13");
  EXPECT_FALSE(t->comm.output_stopped);
  EXPECT_EQ(t.line.take_sent(), "heldagain");
  EXPECT_FALSE(input_pending(*t));
}

TEST_F(InterruptDriver, WhileAKeyIsAwaitedCtrlSIsAKeyAnd255StopsOutput) {
  t->comm.stop_char = 255;
  caller_sends("\x13");
  EXPECT_FALSE(t->comm.output_stopped);
  EXPECT_EQ(receive_all(), "\x13");
  caller_sends("\xFF");
  EXPECT_TRUE(t->comm.output_stopped);
  caller_sends("zq");  // z releases the output and is swallowed; q is a key
  EXPECT_FALSE(t->comm.output_stopped);
  EXPECT_EQ(receive_all(), "q");
  comm_send(*t, "x");  // sending sets the stop character back to Ctrl-S
  EXPECT_EQ(t->comm.stop_char, 19);
}

TEST_F(InterruptDriver, CtrlKEmptiesBothRingsAndIsNotInput) {
  t.line.cts_on = false;  // keeps the output queued
  comm_send(*t, "a long listing");
  EXPECT_EQ(t->comm.transmit_ring.count, 14);
  t->console.line_count = 5;
  caller_sends("ab\x0B");
  EXPECT_EQ(t->comm.transmit_ring.count, 0);
  EXPECT_EQ(t->comm.receive_ring.count, 0);
  EXPECT_EQ(t->console.line_count, console::kAbortPendingLineCount);
  t.line.cts_on = true;
  caller_sends("c");
  EXPECT_EQ(receive_all(), "c");
  EXPECT_EQ(t.line.sent(), "");
}

TEST_F(InterruptDriver, AnInterruptWaitingWhenATextIsQueuedComesAfterItsFirstCharacter) {
  // The caller's Ctrl-K is taken in while interrupts are disabled: its request waits.
  t->machine.cpu.cli();
  t.line.feed("\x0B");
  t.settle();
  ASSERT_TRUE(t->machine.pic.deliverable());
  // Enabling interrupts after the first character runs the handler, which empties the rings;
  // the rest of the text is queued after that and goes out.
  comm_send(*t, "abc");
  EXPECT_EQ(t->console.line_count, console::kAbortPendingLineCount);
  EXPECT_EQ(t.line.take_sent(), "bc");
}

TEST_F(InterruptDriver, Byte227NeverArrivesAsData) {
  caller_sends("\xE3z\xE3");
  EXPECT_EQ(receive_all(), "z");
}

TEST_F(InterruptDriver, SevenBitSessionsClearBit7) {
  t->state.seven_bit = true;
  caller_sends("\xC1");
  EXPECT_EQ(comm_receive(*t), 0x41);
}

TEST_F(InterruptDriver, LineErrorsDropTheirByte) {
  t.machine->serial.com(0)->inject_line_error(kLsrParity);
  caller_sends("pq");
  EXPECT_EQ(receive_all(), "q");
}

TEST_F(InterruptDriver, AFullReceiveRingDropsTheNewestBytes) {
  std::string flood(3010, 'a');
  flood[2999] = 'L';  // the last byte that fits
  flood[3000] = 'X';
  t.line.feed(flood);
  for (int i = 0; i < 400; ++i) t.settle();
  EXPECT_EQ(t->comm.receive_ring.count, 3000);
  std::string got = receive_all();
  EXPECT_EQ(got.size(), 3000u);
  EXPECT_EQ(got.back(), 'L');
}

TEST_F(InterruptDriver, TransmitWaitsForCtsUnlessIgnored) {
  t.line.cts_on = false;
  comm_send(*t, "abc");
  EXPECT_EQ(t.line.sent(), "");
  t.line.cts_on = true;
  input_pending(*t);  // nothing raises an interrupt for CTS: the next kick restarts output
  EXPECT_EQ(t.line.sent(), "abc");
  t.line.cts_on = false;
  t->config.ignore_cts = true;
  comm_send(*t, "d");
  EXPECT_EQ(t.line.sent(), "abcd");
}

// Texts held by CTS are queued across the ring's end and leave whole and in order once CTS
// is back; so does a text that meets the ring's end with the ring empty.
TEST_F(InterruptDriver, QueuedTextsCrossTheRingsEndInOrder) {
  std::string expected;
  const auto queue = [&](std::size_t size, char from) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
      text += static_cast<char>(from + static_cast<int>(i % 26));
    comm_send(*t, text);
    expected += text;
  };
  for (std::size_t round = 0; round < 3; ++round) {
    t.line.cts_on = false;
    for (std::size_t i = 0; i < 9; ++i) queue(200 + 6 * i, static_cast<char>('A' + i));
    ASSERT_GT(t->comm.transmit_ring.count, 1800);
    t.line.cts_on = true;
    input_pending(*t);  // the next kick restarts output
    ASSERT_EQ(t->comm.transmit_ring.count, 0) << round;
    queue(1 + 97 * round, 'a');  // the head now sits elsewhere each round
  }
  EXPECT_EQ(t.line.sent(), expected);
  EXPECT_GT(expected.size(), 2u * ByteRing::kSize);
}

TEST_F(InterruptDriver, QueuingPastTheHighMarkWaitsUntilTheLowMark) {
  // The host takes 40 bytes per time slice once the test lets it.
  t.line.write_room = 0;
  for (int i = 0; i < 10; ++i) comm_send(*t, std::string(255, 'a'));
  comm_send(*t, std::string(151, 'b'));
  ASSERT_EQ(t->comm.transmit_ring.count, 2701 - 1);  // one byte sits in the UART
  comm_send(*t, "c");
  ASSERT_EQ(t->comm.transmit_ring.count, 2701);
  std::size_t slices = 0;
  t.host.clock.on_idle = [&](int) {
    ++slices;
    t.line.write_room += 40;
  };
  comm_send(*t, std::string(255, 'd'));
  EXPECT_GT(slices, 0u);
  const int before_text = t->comm.transmit_ring.count - 255;
  EXPECT_LE(before_text, 2400);
  EXPECT_GT(before_text, 2400 - 40);
  EXPECT_EQ(t.line.sent().find('d'), std::string::npos);
}

TEST_F(InterruptDriver, ReceiveGivesCarrierLostAndReleasesOutput) {
  caller_sends("\x13");
  t.line.carrier_on = false;
  EXPECT_EQ(comm_receive(*t), carrier_lost_code);
  EXPECT_FALSE(t->comm.output_stopped);
  EXPECT_FALSE(carrier_present(*t));
}

TEST_F(InterruptDriver, DtrOperationsWriteModemControl) {
  lower_dtr(*t);
  EXPECT_FALSE(t.line.dtr);
  EXPECT_TRUE(t.line.rts);
  EXPECT_EQ(t.machine->serial.com(0)->modem_control(), kMcrRts | kMcrOut2);
  raise_dtr(*t);
  EXPECT_TRUE(t.line.dtr);
}

TEST(InterruptDriverClose, PutsBackWhatWasFoundWithDtrAndRtsOn) {
  LineSession t;
  pc::Cpu& cpu = t.machine->cpu;
  // What the host left: 300 bps (divisor 0x180), 7E1 with the divisor latch open, DTR only,
  // the receive interrupt on, a vector.
  cpu.out(kCom1 + pc::kInterruptEnable, kIerReceive);
  cpu.out(kCom1 + pc::kLineControl, 0x9A);
  cpu.out(kCom1 + pc::kData, 0x80);
  cpu.out(kCom1 + pc::kInterruptEnable, 0x01);
  cpu.out(kCom1 + pc::kModemControl, kMcrDtr);
  auto old_handler = [](void*) {};
  t.machine->dos.set_vector(0x0C, {+old_handler, nullptr});
  cpu.out(pc::Pic::kMaskPort, 0xB8);
  comm_open(*t);
  EXPECT_EQ(t.machine->serial.com(0)->line_control(), 0x1A);  // divisor latch closed
  // Another IRQ's bit changes during the session and must stay as it is then.
  cpu.out(pc::Pic::kMaskPort, static_cast<std::uint8_t>(cpu.in(pc::Pic::kMaskPort) | 0x01));
  comm_send(*t, "bye");
  comm_close(*t);
  const pc::Uart& u = *t.machine->serial.com(0);
  EXPECT_EQ(u.line_control(), 0x9A);
  EXPECT_EQ(u.interrupt_enable(), kIerReceive);
  EXPECT_EQ(u.divisor(), 0x180);
  EXPECT_EQ(u.modem_control(), kMcrDtr | kMcrRts);
  EXPECT_FALSE(u.fifo_enabled());
  EXPECT_EQ(t.machine->pic.mask(), 0xB9);
  EXPECT_EQ(t.machine->dos.get_vector(0x0C).handler, +old_handler);
  EXPECT_EQ(t.line.sent(), "bye");
  EXPECT_EQ(t->comm.port_base, kPortUnset);
  EXPECT_EQ(t->config.comm_port, 1);
  // The port can be opened again (after the sysop ran an external command).
  comm_open(*t);
  comm_send(*t, "back");
  EXPECT_EQ(t.line.sent(), "byeback");
}

TEST(InterruptDriverClose, No16550LeavesTheFifoAlone) {
  LineSession t;
  t.host.environment.set("NO16550", "on");
  comm_open(*t);
  EXPECT_FALSE(t.machine->serial.com(0)->fifo_enabled());
  comm_send(*t, "ok");
  EXPECT_EQ(t.line.sent(), "ok");
}

struct PortCase {
  std::int16_t comm_port;
  const char* combase;  // nullptr: not set
  const char* comirq;
  std::int16_t port_after;
  std::uint16_t base;
  std::uint16_t irq;
};

class SelectPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(SelectPort, AddressAndIrq) {
  const PortCase& c = GetParam();
  LineSession t;
  t->config.comm_port = c.comm_port;
  if (c.combase != nullptr) t.host.environment.set("COMBASE", c.combase);
  if (c.comirq != nullptr) t.host.environment.set("COMIRQ", c.comirq);
  select_port(*t);
  EXPECT_EQ(t->config.comm_port, c.port_after);
  if (c.port_after != 0) {
    EXPECT_EQ(t->comm.port_base, c.base);
    EXPECT_EQ(t->comm.port_irq, c.irq);
    if (c.irq < 8) {
      EXPECT_EQ(t->comm.irq_vector, 8 + c.irq);
      EXPECT_EQ(t->comm.irq_mask, 1 << c.irq);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectPort,
    ::testing::Values(
        PortCase{1, nullptr, nullptr, 1, 0x3F8, 4}, PortCase{2, nullptr, nullptr, 2, 0x2F8, 3},
        PortCase{4, nullptr, nullptr, 4, 0x2E8, 3}, PortCase{7, nullptr, nullptr, 7, 0x2E8, 5},
        PortCase{8, nullptr, nullptr, 8, 0x3E8, 5},
        // Only the digits count, read as decimal.
        PortCase{2, "0x2F8", nullptr, 2, 28, 3}, PortCase{1, "760", nullptr, 1, 0x2F8, 4},
        PortCase{1, "1016", "IRQ3", 1, 0x3F8, 3}, PortCase{1, "none", "", 1, 0x3F8, 4},
        PortCase{5, "760", nullptr, 0, 0, 0},  // COM5 has no IRQ of its own
        PortCase{6, nullptr, "3", 0, 0, 0},    // nor an address
        PortCase{5, "760", "3", 5, 0x2F8, 3},
        PortCase{1, nullptr, "9", 1, 0x3F8, 9},  // refused when opened
        PortCase{9, nullptr, nullptr, 0, 0, 0}, PortCase{0, nullptr, nullptr, 0, 0, 0}));

TEST(NoPort, EveryOperationDoesNothing) {
  LineSession t;
  t->state.local_mode = true;
  comm_open(*t);
  EXPECT_EQ(t->config.comm_port, 0);
  comm_send(*t, "x");
  raise_dtr(*t);
  lower_dtr(*t);
  t.line.feed("y");
  t.settle();
  EXPECT_FALSE(input_pending(*t));
  EXPECT_EQ(comm_receive(*t), carrier_lost_code);
  EXPECT_FALSE(carrier_present(*t));
  comm_drain(*t);
  comm_close(*t);
  EXPECT_EQ(t.line.sent(), "");
  EXPECT_EQ(t.line.dtr_drops, 0);
}

TEST(NoPort, TextBeforeTheInterruptPortIsOpenIsDropped) {
  LineSession t;
  comm_send(*t, "too early");
  EXPECT_EQ(t->comm.transmit_ring.count, 0);
  comm_open(*t);
  comm_send(*t, "now");
  EXPECT_EQ(t.line.sent(), "now");
}

TEST(UnwiredPort, IsAStartUpErrorForBothBackEnds) {
  for (const Backend b : {Backend::interrupt, Backend::bios}) {
    LineSession t(b);
    t->config.comm_port = 2;  // only COM1 has a line
    try {
      comm_open(*t);
      ADD_FAILURE() << "comm_open returned";
    } catch (const session::ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 99);
    }
    const std::string shown = t.take_local();
    EXPECT_NE(shown.find("TALLYSCOPE_COM2"), std::string::npos);
    EXPECT_EQ(shown.find("Carrier Lost"), std::string::npos);  // a set-up error, not a hang-up
  }
}

TEST(IrqBeyondTheFirstController, IsAStartUpErrorForTheInterruptBackEndOnly) {
  LineSession t;
  t.host.environment.set("COMIRQ", "10");
  EXPECT_THROW(comm_open(*t), session::ProgramEnd);
  const std::string shown = t.take_local();
  EXPECT_NE(shown.find("COMIRQ 10"), std::string::npos);
  EXPECT_EQ(shown.find("Carrier Lost"), std::string::npos);
  EXPECT_EQ(t.machine->dos.get_vector(0x0A).handler, nullptr);  // nothing was installed
  LineSession bios(Backend::bios);
  bios.host.environment.set("COMIRQ", "10");
  comm_open(*bios);
  comm_send(*bios, "fine");
  EXPECT_EQ(bios.line.sent(), "fine");
}

// A scan that only counts its progress while the line backs up asks this again and again and
// does nothing else on the platform: the asking lets the machine pump the line, so the answer
// can change and the caller's bytes come in.
TEST(OutputBackedUp, AskingLetsTheLineMoveWithEitherBackEnd) {
  for (const Backend b : {Backend::interrupt, Backend::bios}) {
    SCOPED_TRACE(b == Backend::interrupt ? "interrupt" : "bios");
    LineSession t(b);
    comm_open(*t);
    t.line.arrives_when_pumped = true;
    t.line.output_queued = true;
    t.line.feed("x");
    const int pumps = t.line.pumps;
    for (int asked = 0; asked < 10000 && t.line.pumps == pumps; ++asked) {
      EXPECT_TRUE(output_backed_up(*t));
      t.host.clock.advance_ms(1);  // what the steps between two askings take
    }
    EXPECT_GT(t.line.pumps, pumps);
    ASSERT_TRUE(input_pending(*t));
    EXPECT_EQ(comm_receive(*t), 'x');
    t.line.output_queued = false;
    EXPECT_FALSE(output_backed_up(*t));
  }
}

class BiosDriver : public ::testing::Test {
 protected:
  BiosDriver() : t(Backend::bios) { comm_open(t.operator*()); }
  LineSession t;
};

TEST_F(BiosDriver, SendsReceivesAndPassesEveryByte) {
  comm_send(*t, "hi");
  EXPECT_EQ(t.line.sent(), "hi");
  EXPECT_EQ(t->comm.transmit_ring.count, 0);
  t->state.seven_bit = true;
  t.line.feed("\x13\x0B\xE3\xC1");
  std::string got;
  for (int i = 0; i < 10 && got.size() < 4; ++i) {
    if (input_pending(*t)) got += static_cast<char>(comm_receive(*t));
  }
  EXPECT_EQ(got, "\x13\x0B\xE3\xC1");  // no stop, no abort, no dropping, bit 7 kept
  EXPECT_FALSE(t->comm.output_stopped);
  EXPECT_TRUE(carrier_present(*t));
  t.line.carrier_on = false;
  EXPECT_FALSE(carrier_present(*t));
  EXPECT_EQ(comm_receive(*t), carrier_lost_code);
}

TEST_F(BiosDriver, DtrIsWrittenStraightToTheUart) {
  lower_dtr(*t);
  EXPECT_FALSE(t.line.dtr);
  comm_drain(*t);  // nothing queued in this back end
  comm_close(*t);
  EXPECT_FALSE(t.line.dtr);  // stays low after the end
}

}  // namespace
}  // namespace comm
