#include "platform/pc/uart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/machine.h"
#include "testing/fake_host.h"
#include "testing/fake_line.h"

namespace pc {
namespace {

using namespace uart_bits;

constexpr std::uint16_t kCom1 = 0x3F8;

class UartTest : public ::testing::Test {
 protected:
  UartTest() {
    host.parts().com[0] = &line;
    machine = std::make_unique<Machine>(host.parts());
  }
  std::uint8_t in(std::uint8_t reg) { return machine->cpu.in(kCom1 + reg); }
  void out(std::uint8_t reg, std::uint8_t v) { machine->cpu.out(kCom1 + reg, v); }

  rig::FakeHost host;
  rig::FakeLine line;
  std::unique_ptr<Machine> machine;
};

TEST_F(UartTest, LinesSitAtTheUsualAddressesOfTheirComPort) {
  rig::FakeLine com2;
  rig::FakeLine com7;
  rig::FakeLine com5;
  host.parts().com[1] = &com2;
  host.parts().com[6] = &com7;
  host.parts().com[4] = &com5;
  com5.wiring = {0x2A0, 0};
  Machine m(host.parts());
  ASSERT_NE(m.serial.uart_at(0x2F8), nullptr);
  EXPECT_EQ(m.serial.uart_at(0x2FE)->irq(), 3);
  EXPECT_EQ(&m.serial.uart_at(0x2F8)->line(), &com2);
  EXPECT_EQ(m.serial.com(6)->base(), 0x2E8);
  EXPECT_EQ(m.serial.com(6)->irq(), 5);
  // COM5 has no usual place: it sits where its wiring says, on no IRQ unless told.
  EXPECT_EQ(m.serial.com(4)->base(), 0x2A0);
  EXPECT_GT(m.serial.com(4)->irq(), 7);
  EXPECT_EQ(m.serial.uart_at(0x3E8), nullptr);  // COM3 is not wired
  EXPECT_EQ(m.cpu.in(0x3E8 + kLineStatus), 0xFF);
}

TEST_F(UartTest, ControllerPortsAnswerBeforeAUartWiredOverThem) {
  // A base written as "0x2F8" reads as 28 decimal: its registers would cover ports 0x20, 0x21.
  rig::FakeLine low;
  low.wiring = {28, 4};
  host.parts().com[0] = &low;
  Machine m(host.parts());
  m.cpu.out(Pic::kMaskPort, 0x5A);
  EXPECT_EQ(m.pic.mask(), 0x5A);
  EXPECT_EQ(m.cpu.in(Pic::kMaskPort), 0x5A);
  // The UART's other registers are still its own.
  m.cpu.out(28 + kScratch, 0x42);
  EXPECT_EQ(m.cpu.in(28 + kScratch), 0x42);
  EXPECT_EQ(m.cpu.in(28 + kLineControl), m.serial.com(0)->line_control());
}

TEST_F(UartTest, APortBlockReachesThePortsOfItsBaseAddress) {
  rig::FakeLine com2;
  host.parts().com[1] = &com2;
  Machine m(host.parts());
  // The first UART and a second one, by their bases and by a base inside the second's block.
  PortBlock(m, 0x3F8).out(kScratch, 0x11);
  PortBlock(m, 0x2F8).out(kScratch, 0x22);
  EXPECT_EQ(m.cpu.in(0x3FF), 0x11);
  EXPECT_EQ(m.cpu.in(0x2FF), 0x22);
  PortBlock(m, 0x2F9).out(kScratch - 1, 0x33);  // 0x2FF again
  EXPECT_EQ(PortBlock(m, 0x2F8).in(kScratch), 0x33);
  EXPECT_EQ(PortBlock(m, 0x3F8).in(kLineControl), m.serial.com(0)->line_control());
  // No device at the address: reads give 0xFF, writes go nowhere.
  PortBlock(m, 0x3E8).out(kScratch, 0x44);
  EXPECT_EQ(PortBlock(m, 0x3E8).in(kScratch), 0xFF);
}

TEST_F(UartTest, DivisorLatchSharesTheDataAndEnableRegisters) {
  out(kLineControl, 0x83);
  out(kData, 0x0C);
  out(kInterruptEnable, 0x00);
  EXPECT_EQ(in(kData), 0x0C);
  out(kLineControl, 0x03);
  EXPECT_EQ(machine->serial.com(0)->divisor(), 12);
  EXPECT_EQ(in(kInterruptEnable), 0);
  EXPECT_EQ(line.sent(), "");  // the divisor write sent nothing
}

TEST_F(UartTest, ModemControlChangesReachTheLine) {
  EXPECT_EQ(in(kModemControl), kMcrDtr | kMcrRts);
  out(kModemControl, kMcrRts | kMcrOut2);
  EXPECT_FALSE(line.dtr);
  EXPECT_TRUE(line.rts);
  EXPECT_EQ(line.dtr_drops, 1);
  out(kModemControl, kMcrDtr | kMcrOut2);
  EXPECT_TRUE(line.dtr);
  EXPECT_FALSE(line.rts);
  EXPECT_EQ(in(kModemControl), kMcrDtr | kMcrOut2);
}

TEST_F(UartTest, WithoutFifoOneByteWaitsAtATime) {
  line.feed("ab");
  machine->service_interrupts();
  EXPECT_EQ(in(kLineStatus)&kLsrDataReady, kLsrDataReady);
  EXPECT_EQ(in(kData), 'a');
  EXPECT_EQ(in(kData), 'b');  // the next byte moved in at the last boundary
  EXPECT_EQ(in(kLineStatus)&kLsrDataReady, 0);
}

TEST_F(UartTest, FifoHoldsSixteenAndReportsTimeoutBelowTrigger) {
  out(kFifoControl, 0xC1);
  out(kInterruptEnable, kIerReceive);
  line.feed(std::string(20, 'x'));
  machine->service_interrupts();
  EXPECT_EQ(machine->serial.com(0)->received_waiting(), Uart::kFifoSize);
  EXPECT_EQ(in(kInterruptId), kIirFifos | kIirReceived);
  // Reading through the FIFO lets the rest in; below the trigger level of 14 it is a time-out.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(in(kData), 'x');
  out(kFifoControl, 0x00);
  line.feed("y");
  machine->service_interrupts();
  EXPECT_EQ(in(kInterruptId), kIirReceived);
  out(kFifoControl, 0xC1);
  EXPECT_EQ(in(kInterruptId), kIirFifos | kIirTimeout);
}

TEST_F(UartTest, FifoSwitchedOffWhileFullTakesNothingInUntilRead) {
  out(kFifoControl, 0xC1);
  line.feed(std::string(Uart::kFifoSize, 'x'));
  machine->service_interrupts();
  out(kFifoControl, 0x00);  // as a port being closed does, with bytes still held
  line.feed(std::string(4096, 'y'));
  machine->service_interrupts();
  EXPECT_EQ(machine->serial.com(0)->received_waiting(), Uart::kFifoSize);
  for (std::size_t i = 0; i < Uart::kFifoSize; ++i) EXPECT_EQ(in(kData), 'x');
  EXPECT_EQ(in(kData), 'y');  // then one byte at a time again
  EXPECT_EQ(machine->serial.com(0)->received_waiting(), 1u);
}

TEST_F(UartTest, An8250IgnoresFifoControl) {
  rig::FakeLine old;
  machine->serial.wire(1, old, 0x2F8, 3, UartKind::k8250);
  machine->cpu.out(0x2F8 + kFifoControl, 0xC1);
  EXPECT_FALSE(machine->serial.com(1)->fifo_enabled());
  EXPECT_EQ(machine->cpu.in(0x2F8 + kInterruptId), kIirNonePending);
}

TEST_F(UartTest, TransmitEmptyIsRaisedByEnablingAndByEachSentByte) {
  out(kInterruptEnable, kIerTransmit);
  EXPECT_EQ(in(kInterruptId), kIirTransmitEmpty);
  EXPECT_EQ(in(kInterruptId), kIirNonePending);  // reading it acknowledged it
  out(kData, 'Q');
  EXPECT_EQ(line.sent(), "Q");
  EXPECT_EQ(in(kInterruptId), kIirTransmitEmpty);
}

TEST_F(UartTest, AHostThatTakesNothingHoldsTheByteThenLosesTheCarrier) {
  line.write_room = 0;
  out(kData, 'Z');
  EXPECT_EQ(in(kLineStatus)&kLsrTransmitEmpty, 0);
  EXPECT_NE(in(kModemStatus)&kMsrDcd, 0);
  host.clock.advance_ms(Uart::kStallLimitMs - 1);
  EXPECT_NE(in(kModemStatus)&kMsrDcd, 0);
  host.clock.advance_ms(1);
  EXPECT_EQ(in(kModemStatus)&kMsrDcd, 0);
  // Once the host takes bytes again the byte leaves and the carrier is back.
  line.write_room = 10;
  machine->service_interrupts();
  EXPECT_EQ(line.sent(), "Z");
  EXPECT_NE(in(kLineStatus)&kLsrTransmitEmpty, 0);
  EXPECT_NE(in(kModemStatus)&kMsrDcd, 0);
}

// A line that queues its output anyway is handed the sent bytes in pieces: when the stage is
// full, when the lines are pumped or the time slice given up, and before a modem-control change
// (a hang-up) or the end of the machine. The transmitter is free again at once for each byte.
TEST(UartStageTest, ALineThatTakesPiecesGetsTheBytesInOrderAtEachHandOver) {
  rig::FakeHost host;
  rig::FakeLine line;
  line.batch = 4;
  line.arrives_when_pumped = true;  // as a real line: nothing changes between pumps
  host.parts().com[0] = &line;
  auto machine = std::make_unique<Machine>(host.parts());
  const auto send = [&](std::string_view text) {
    for (const char c : text) {
      ASSERT_NE(machine->cpu.in(kCom1 + kLineStatus) & kLsrTransmitEmpty, 0);
      machine->cpu.out(kCom1 + kData, static_cast<std::uint8_t>(c));
    }
  };
  send("abc");
  EXPECT_EQ(line.sent(), "");
  send("d");  // the stage is full
  EXPECT_EQ(line.sent(), "abcd");
  send("e");
  std::string at_wait;
  host.clock.on_idle = [&](int) { at_wait = line.sent(); };
  machine->give_up_time_slice();
  EXPECT_EQ(at_wait, "abcde");  // handed over before the wait: an echo does not sit it out
  send("f");
  machine->cpu.out(kCom1 + kModemControl, kMcrRts);  // DTR down
  EXPECT_EQ(line.sent_at_dtr_drop, "abcdef");

  // A host that takes nothing: the stage fills, then the holding register stays full and the
  // bytes wait, in order, until the host takes them again.
  line.write_room = 0;
  send("ghij");
  machine->cpu.out(kCom1 + kData, 'k');
  EXPECT_EQ(machine->cpu.in(kCom1 + kLineStatus) & kLsrTransmitEmpty, 0);
  line.write_room = 100;
  machine->give_up_time_slice();
  EXPECT_NE(machine->cpu.in(kCom1 + kLineStatus) & kLsrTransmitEmpty, 0);
  send("l");
  machine.reset();  // the end of the machine hands over what is left
  EXPECT_EQ(line.sent(), "abcdefghijkl");
}

TEST_F(UartTest, ModemStatusFollowsTheLineWithDeltaBits) {
  EXPECT_EQ(in(kModemStatus), kMsrCts | kMsrDsr | kMsrDcd);
  line.carrier_on = false;
  line.cts_on = false;
  EXPECT_EQ(in(kModemStatus), kMsrDsr | kMsrDeltaCts | kMsrDeltaDcd);
  EXPECT_EQ(in(kModemStatus), kMsrDsr);  // deltas clear when read
}

TEST_F(UartTest, LineErrorsShowOnceForTheirByte) {
  line.feed("ab");
  machine->serial.com(0)->inject_line_error(kLsrFraming | 0x01);
  machine->service_interrupts();
  EXPECT_EQ(in(kLineStatus) & (kLsrErrors | kLsrDataReady), kLsrFraming | kLsrDataReady);
  EXPECT_EQ(in(kLineStatus)&kLsrErrors, 0);
  EXPECT_EQ(in(kData), 'a');
  EXPECT_EQ(in(kLineStatus) & (kLsrErrors | kLsrDataReady), kLsrDataReady);
}

// A line that changes only when used lets the UART settle, and a driver sending a run of bytes
// then reads the status registers' plainest values without working them out. Whatever happens
// on the line or to the UART afterwards must read exactly as on a line that never lets it
// settle: the same driver steps and host events, register by register, on both.
TEST(UartSteadyTest, RegistersReadAsOnALineThatNeverSettles) {
  struct Run {
    rig::FakeHost host;
    rig::FakeLine line;
    std::unique_ptr<Machine> machine;
    std::vector<std::uint8_t> reads;

    explicit Run(bool settles) {
      line.arrives_when_pumped = settles;
      line.batch = 4;
      host.parts().com[0] = &line;
      machine = std::make_unique<Machine>(host.parts());
      out(kFifoControl, 0xC1);
      out(kInterruptEnable, kIerReceive | kIerTransmit);
    }
    std::uint8_t in(std::uint8_t reg) { return machine->cpu.in(kCom1 + reg); }
    void out(std::uint8_t reg, std::uint8_t v) { machine->cpu.out(kCom1 + reg, v); }
    // The handler's transmit steps for each byte: a written byte's empty transmitter is named,
    // and the next one goes when the status says so.
    void send(std::string_view text) {
      for (const char c : text) {
        const std::uint8_t lsr = in(kLineStatus);
        const std::uint8_t msr = in(kModemStatus);
        reads.insert(reads.end(), {in(kInterruptId), lsr, msr});
        if ((lsr & kLsrTransmitEmpty) != 0 && (msr & kMsrCts) != 0) {
          out(kData, static_cast<std::uint8_t>(c));
        }
      }
    }
    // The lines pumped, then every register a driver looks at, and every waiting byte taken.
    void look() {
      machine->give_up_time_slice();
      for (int taken = 0; taken <= 16; ++taken) {
        reads.insert(reads.end(), {in(kInterruptId), in(kLineStatus), in(kModemStatus)});
        if ((reads[reads.size() - 2] & kLsrDataReady) == 0) break;
        reads.push_back(in(kData));
      }
    }
  };
  const std::vector<std::pair<const char*, void (*)(Run&)>> events = {
      {"a byte arrives", [](Run& r) { r.line.feed("x"); }},
      {"a byte with a parity error",
       [](Run& r) {
         r.machine->serial.com(0)->inject_line_error(kLsrParity);
         r.line.feed("y");
       }},
      {"a byte with a framing error, taken before the status is read",
       [](Run& r) {
         r.machine->serial.com(0)->inject_line_error(kLsrFraming);
         r.line.feed("z");
         r.machine->give_up_time_slice();
         r.reads.push_back(r.in(kData));
       }},
      {"sixteen bytes fill the FIFO", [](Run& r) { r.line.feed("0123456789abcdef"); }},
      {"CTS drops", [](Run& r) { r.line.cts_on = false; }},
      {"CTS is back", [](Run& r) { r.line.cts_on = true; }},
      {"the carrier drops and comes back",
       [](Run& r) {
         r.line.carrier_on = false;
         r.look();
         r.line.carrier_on = true;
       }},
      {"the host stops taking bytes", [](Run& r) { r.line.write_room = 0; }},
      {"the host takes them again", [](Run& r) { r.line.write_room = 1000; }},
      {"the FIFO is switched off and on",
       [](Run& r) {
         r.out(kFifoControl, 0);
         r.look();
         r.out(kFifoControl, 0xC1);
       }},
      {"the transmit interrupt is switched off and on",
       [](Run& r) {
         r.out(kInterruptEnable, kIerReceive);
         r.look();
         r.out(kInterruptEnable, kIerReceive | kIerTransmit);
       }},
  };
  Run settling(true);
  Run plain(false);
  for (Run* r : {&settling, &plain}) {
    for (const auto& [what, event] : events) {
      r->send("steady run");
      r->look();
      event(*r);
      r->look();
      r->send("after it");
      r->look();
    }
  }
  ASSERT_EQ(settling.reads.size(), plain.reads.size());
  for (std::size_t i = 0; i < plain.reads.size(); ++i) {
    ASSERT_EQ(static_cast<int>(settling.reads[i]), static_cast<int>(plain.reads[i]))
        << "read " << i;
  }
  EXPECT_EQ(settling.line.sent(), plain.line.sent());
  // Not a comparison of two blind runs: the events showed.
  const auto& r = plain.reads;
  EXPECT_NE(std::find(r.begin(), r.end(), 'x'), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), kIirFifos | kIirReceived), r.end());
  EXPECT_NE(
      std::find(r.begin(), r.end(), kLsrParity | kLsrDataReady | kLsrTransmitEmpty | kLsrIdle),
      r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), kLsrFraming | kLsrTransmitEmpty | kLsrIdle), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), kMsrDeltaCts | kMsrDsr | kMsrDcd), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), kMsrDeltaDcd | kMsrCts | kMsrDsr), r.end());
}

// The interrupt path: OUT2 gates the UART's request line, the controller's mask and in-service
// bits decide, and the CPU flag decides when.
class InterruptTest : public UartTest {
 protected:
  static void handler(void* self) {
    auto* t = static_cast<InterruptTest*>(self);
    ++t->calls;
    t->enabled_inside.push_back(t->machine->cpu.interrupts_enabled());
    // Takes what arrived so the cause goes away; acknowledges unless told not to.
    while ((t->in(kInterruptId)&kIirNonePending) == 0)
      t->received += static_cast<char>(t->in(kData));
    if (t->send_eoi) t->machine->cpu.out(Pic::kCommandPort, Pic::kEndOfInterrupt);
  }
  void install() {
    machine->dos.set_vector(0x0C, InterruptVector{&handler, this});
    out(kModemControl, kMcrDtr | kMcrRts | kMcrOut2);
    out(kInterruptEnable, kIerReceive);
  }
  int calls = 0;
  bool send_eoi = true;
  std::string received;
  std::vector<bool> enabled_inside;
};

TEST_F(InterruptTest, MaskedIrqWaitsUntilUnmasked) {
  install();
  line.feed("a");
  machine->service_interrupts();
  EXPECT_EQ(calls, 0);  // IRQ 4 is masked at start
  machine->cpu.out(Pic::kMaskPort, static_cast<std::uint8_t>(machine->pic.mask() & ~0x10));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(received, "a");
  EXPECT_EQ(enabled_inside, std::vector<bool>{false});
  EXPECT_TRUE(machine->cpu.interrupts_enabled());
  EXPECT_EQ(machine->pic.in_service(), 0);
}

TEST_F(InterruptTest, ClearedFlagDefersDeliveryToSti) {
  install();
  machine->cpu.out(Pic::kMaskPort, 0);
  machine->cpu.cli();
  line.feed("b");
  machine->service_interrupts();
  machine->cpu.in(kCom1 + kScratch);
  EXPECT_EQ(calls, 0);
  machine->cpu.sti();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(received, "b");
}

TEST_F(InterruptTest, WithoutOut2TheUartRaisesNoRequest) {
  install();
  out(kModemControl, kMcrDtr | kMcrRts);
  machine->cpu.out(Pic::kMaskPort, 0);
  line.feed("c");
  machine->give_up_time_slice();
  EXPECT_EQ(calls, 0);
}

TEST_F(InterruptTest, NoEndOfInterruptBlocksTheLevel) {
  install();
  send_eoi = false;
  machine->cpu.out(Pic::kMaskPort, 0);
  line.feed("d");
  machine->service_interrupts();
  line.feed("e");
  machine->service_interrupts();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(machine->pic.in_service(), 0x10);
  machine->cpu.out(Pic::kCommandPort, Pic::kEndOfInterrupt);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(received, "de");
}

TEST_F(InterruptTest, AnEmptyVectorIsAcknowledgedByTheBios) {
  out(kModemControl, kMcrDtr | kMcrRts | kMcrOut2);
  out(kInterruptEnable, kIerReceive);
  machine->cpu.out(Pic::kMaskPort, 0);
  line.feed("f");
  machine->service_interrupts();
  EXPECT_EQ(machine->pic.end_of_interrupt_count(), 1u);
  EXPECT_EQ(machine->pic.in_service(), 0);
}

TEST(PicTest, RequestsAreLatchedOnRisingEdgesAndServedByPriority) {
  rig::FakeHost host;
  Machine m(host.parts());
  Pic& pic = m.pic;
  pic.write(Pic::kMaskPort, 0x00);
  pic.set_request_lines(0x18);  // IRQ 3 and 4 rise
  pic.set_request_lines(0x18);  // still high: no new request
  std::uint8_t v = 0;
  ASSERT_TRUE(pic.acknowledge(v));
  EXPECT_EQ(v, 0x0B);
  EXPECT_FALSE(pic.acknowledge(v));  // IRQ 4 waits behind IRQ 3 in service
  pic.write(Pic::kCommandPort, Pic::kEndOfInterrupt);
  ASSERT_TRUE(pic.acknowledge(v));
  EXPECT_EQ(v, 0x0C);
  pic.write(Pic::kCommandPort, Pic::kEndOfInterrupt);
  EXPECT_FALSE(pic.acknowledge(v));
  pic.set_request_lines(0x00);
  pic.set_request_lines(0x08);
  EXPECT_EQ(pic.requests(), 0x08);
}

TEST_F(UartTest, BiosServicesSendReceiveAndReportStatus) {
  line.feed("k");
  Int14Result st = machine->serial.int14(0x03, 0, 0);
  EXPECT_EQ(st.ah & (kLsrDataReady | kLsrTransmitEmpty), kLsrDataReady | kLsrTransmitEmpty);
  EXPECT_EQ(st.al & (kMsrDcd | kMsrCts), kMsrDcd | kMsrCts);
  Int14Result r = machine->serial.int14(0x02, 0, 0);
  EXPECT_EQ(r.al, 'k');
  EXPECT_EQ(r.ah & 0x80, 0);
  EXPECT_NE(machine->serial.int14(0x02, 0, 0).ah & 0x80, 0);  // nothing waits: time-out
  machine->serial.int14(0x01, 'S', 0);
  EXPECT_EQ(line.sent(), "S");
  line.carrier_on = false;
  EXPECT_EQ(machine->serial.int14(0x03, 0, 0).al & kMsrDcd, 0);
  EXPECT_EQ(machine->serial.int14(0x03, 0, 3).ah, 0x80);  // COM4 has nothing wired
}

TEST_F(UartTest, BiosSendGivesUpAfterASecondOnAStuckLine) {
  line.write_room = 1;
  machine->serial.int14(0x01, 'A', 0);
  machine->serial.int14(0x01, 'B', 0);  // the host takes no more: 'B' stays in the register
  const std::int64_t before = host.clock.monotonic_ms();
  const Int14Result r = machine->serial.int14(0x01, 'C', 0);
  EXPECT_NE(r.ah & 0x80, 0);
  EXPECT_GE(host.clock.monotonic_ms() - before, 1000);
  EXPECT_EQ(line.sent(), "A");
}

// A run of bytes through INT 14h goes as far as one call for each would without waiting, and
// leaves the line, the register and the caller with the same bytes.
TEST_F(UartTest, BiosSendRunStopsWhereTheTransmitterIsFull) {
  const std::string text = "ABCDEF";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (const std::size_t room : {std::size_t{0}, std::size_t{2}, std::size_t{5}, std::size_t{6}}) {
    line.take_sent();
    line.write_room = room;
    const std::size_t sent = machine->serial.int14_send(0, {bytes, text.size()});
    EXPECT_EQ(sent, std::min(room + 1, text.size())) << room;
    const std::string at_once = line.take_sent();
    EXPECT_EQ(at_once, text.substr(0, room)) << room;
    line.write_room = 100;
    machine->serial.transfer_all();
    EXPECT_EQ(at_once + line.take_sent(), text.substr(0, sent)) << room;
  }
  EXPECT_EQ(machine->serial.int14_send(3, {bytes, text.size()}), 0u);  // COM4 has nothing wired
}

TEST_F(UartTest, TimeSliceWaitsOnTheLineAndSkipsTheWaitWhenBytesAreThere) {
  line.fd = 42;
  machine->give_up_time_slice();
  EXPECT_EQ(host.clock.last_idle().fds, std::vector<int>{42});
  EXPECT_GT(host.clock.last_idle().timeout_ms, 0);
  EXPECT_GT(line.pumps, 0);
  line.feed("abc");
  machine->give_up_time_slice();  // 'a' moves into the holding register
  machine->give_up_time_slice();  // 'b' cannot: the register is full, so the wait is normal
  EXPECT_GT(host.clock.last_idle().timeout_ms, 0);
  EXPECT_EQ(machine->serial.com(0)->read(kData), 'a');  // no boundary: 'b' is still outside
  machine->give_up_time_slice();
  EXPECT_EQ(host.clock.last_idle().timeout_ms, 0);  // a byte was ready to move in at once
}

TEST_F(UartTest, TimeSliceSendsQueuedOutputBeforeItWaits) {
  for (const bool queued : {false, true}) {
    line.output_queued = queued;
    const int before = line.pumps;
    int pumps_at_wait = -1;
    host.clock.on_idle = [&](int) { pumps_at_wait = line.pumps - before; };
    machine->give_up_time_slice();
    EXPECT_EQ(pumps_at_wait, queued ? 1 : 0) << queued;  // an echo does not sit out the slice
    EXPECT_EQ(line.pumps - before, queued ? 2 : 1) << queued;
  }
}

TEST_F(UartTest, QuietLinesLengthenTheSliceAndTrafficShortensItAgain) {
  machine->give_up_time_slice();
  const int busy_wait = host.clock.last_idle().timeout_ms;
  for (int i = 0; i < 200; ++i) machine->give_up_time_slice();
  const int quiet_wait = host.clock.last_idle().timeout_ms;
  EXPECT_GT(quiet_wait, busy_wait);
  EXPECT_LE(quiet_wait, 50);  // still short enough for the door's one-second checks
  line.feed("k");
  machine->give_up_time_slice();
  machine->give_up_time_slice();
  EXPECT_EQ(host.clock.last_idle().timeout_ms, busy_wait);
}

}  // namespace
}  // namespace pc
