// The serial driver: every byte between the door and the caller's modem goes through one COM
// port, by one of two back ends with the same operations. The interrupt back end drives the UART
// itself (its own handler on the port's IRQ, a receive and a transmit ring, the caller's stop
// character and Ctrl-K, CTS-gated sending); the BIOS back end uses INT 14h with the receive ring
// filled by polling and no transmit ring. Which one runs is SessionState::use_bios_serial. With no
// port (local mode, comm_port 0) every operation does nothing, reports no input and no carrier.
#pragma once

#include <cstdint>
#include <string_view>

#include "comm/serial_state.h"

namespace session {
struct Session;
}

namespace comm {

// comm_receive's answer when the carrier is gone; never a received byte (interrupt back end).
inline constexpr std::uint8_t carrier_lost_code = 227;

// The transmit ring's high and low marks: comm_send waits above the first for the second.
inline constexpr std::uint16_t kThrottleHigh = 2700;
inline constexpr std::uint16_t kThrottleLow = 2400;

// Opening and closing.
void select_port(session::Session& s);  // port address and IRQ, rings reset, DTR and RTS on
void comm_open(session::Session& s);    // selects the port and starts the chosen back end
void comm_close(session::Session& s);   // sends what is queued, puts UART and controller back

// The selected COM port has nothing wired to it on this machine (no TALLYSCOPE_COMn line, or
// no UART at the address COMBASE gives). comm_open ends the run through fatal_error then, as it
// does for a COMIRQ beyond 7 with the interrupt back end: both are start-up errors that name
// what to set.
bool port_unwired(session::Session& s);

// A port is chosen but the driver cannot watch its line: nothing is wired to it, or the interrupt
// back end has not set it up (before comm_open, after comm_close, or when opening it failed).
// Such a line says nothing about the caller, so carrier supervision leaves the session alone.
bool line_unwatched(session::Session& s);

// Sending. comm_send queues (interrupt) or hands to the BIOS a text of at most 255 bytes and sets
// the stop character to 19; the BIOS back end hands over each byte once the line has taken the
// one before it. comm_drain returns when the transmit ring is empty, comm_throttle when at most
// 2400 bytes wait. No wait for the line lasts for ever, in either back end: each ends when the
// carrier is gone (a line that takes nothing for a minute has lost it), when the session is over
// (or only its logoff file goes out) and the output does not move, and when output held by the
// caller's stop character or by CTS stays held for the keyboard time-out (ten minutes when none
// is set), which then ends the session as the keyboard time-out does; what a text had left to
// send then is dropped.
void comm_send(session::Session& s, std::string_view text);
void comm_drain(session::Session& s);
void comm_throttle(session::Session& s);

// The caller's line is not taking output as fast as it is sent (either back end; false with no
// port): a sender that can leave some out (progress) waits for it. Asking again and again is a
// platform boundary now and then, so a loop that only asks still sees the line move.
bool output_backed_up(session::Session& s);

// Receiving. input_pending: a received byte waits. comm_receive: waits for a byte, or gives
// carrier_lost_code when the carrier is gone (and with no port).
bool input_pending(session::Session& s);
std::uint8_t comm_receive(session::Session& s);

// DCD.
bool carrier_present(session::Session& s);

// Modem control, written straight to the UART in both back ends.
void raise_dtr(session::Session& s);  // DTR and RTS on
void lower_dtr(session::Session& s);  // DTR off, RTS unchanged

// Output held by a stop character goes on; comm_kick starts queued output (and output held by
// CTS once CTS is back).
void resume_output(session::Session& s);
void comm_kick(session::Session& s);

// Both rings empty (the serial part of abort_output; the console calls it with interrupts off).
void reset_rings(session::Session& s);
void reset_ring(ByteRing& ring);

// Interrupt back end internals, callable for tests: the handler on the IRQ's vector.
void service_interrupt(session::Session& s);

// BIOS back end: one INT 14h status poll, taking a waiting byte into the receive ring.
void poll_bios_serial(session::Session& s);

}  // namespace comm
