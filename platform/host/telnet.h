// The telnet protocol on a line: the door offers to echo and to suppress go-ahead (and binary
// transmission both ways), answers the caller's negotiation without loops, strips every command
// and sub-negotiation from what it receives, takes CR NUL and CR LF as one CR, and doubles 0xFF
// in what it sends. When asked to, it asks the caller's client for its terminal's name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/host/line_layer.h"

namespace host {

namespace telnet {
inline constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                              kSb = 250, kSe = 240;
inline constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24;
inline constexpr std::uint8_t kIs = 0, kSend = 1;  // in a TERMINAL-TYPE sub-negotiation
}  // namespace telnet

// What the caller's client said when asked for its terminal's name.
enum class TerminalName : std::uint8_t { not_asked, waiting, refused, given };

// The protocol as a filter, free of I/O.
class TelnetFilter {
 public:
  // What the door says first on a new connection.
  static std::vector<std::uint8_t> greeting();

  // Received bytes in; the caller's data is appended to data and protocol answers to replies.
  // A command or sub-negotiation split across calls is completed by the next call.
  void receive(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
               std::vector<std::uint8_t>& replies);

  // Bytes to send, with every 0xFF doubled.
  static void escape(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);

  // Whether an option is on for the door's side (WILL agreed) and for the caller's (DO agreed).
  [[nodiscard]] bool ours_on(std::uint8_t option) const { return ours_[option].on; }
  [[nodiscard]] bool theirs_on(std::uint8_t option) const { return theirs_[option].on; }

  // The bytes that ask the caller's client to name its terminal; its answer comes through
  // receive(). A client that offers a name unasked is refused as before.
  std::vector<std::uint8_t> ask_terminal_name();
  [[nodiscard]] TerminalName terminal_name_state() const { return name_state_; }
  // The name the client gave, as it gave it.
  [[nodiscard]] const std::string& terminal_name() const { return name_; }

 private:
  enum class State { data, cr, iac, option, sub, sub_iac };
  struct Option {
    bool on = false;
    bool asked = false;        // we sent the request and wait for the answer
    std::uint8_t changes = 0;  // how often the caller has turned it on or off
  };
  // An option the caller keeps turning on and off is left as it stands after this many changes,
  // so that even a peer that answers answers cannot keep the two ends negotiating.
  static constexpr std::uint8_t kMaxChanges = 4;
  void negotiate(std::uint8_t command, std::uint8_t option, std::vector<std::uint8_t>& replies);
  void end_sub();

  State state_ = State::data;
  std::uint8_t command_ = 0;
  // The sub-negotiation under way; a terminal name is at most 40 characters.
  std::array<std::uint8_t, 48> sub_{};
  std::size_t sub_size_ = 0;
  TerminalName name_state_ = TerminalName::not_asked;
  std::string name_;
  std::array<Option, 256> ours_ = initial_ours();
  std::array<Option, 256> theirs_ = initial_theirs();

  static std::array<Option, 256> initial_ours();
  static std::array<Option, 256> initial_theirs();
};

// A line that runs the telnet protocol over another line.
class TelnetLine final : public LineLayer {
 public:
  static constexpr std::size_t kInputCapacity = 4096;

  explicit TelnetLine(std::unique_ptr<LineDevice> inner);

  void pump() override;
  std::size_t read(std::span<std::uint8_t> out) override;
  [[nodiscard]] std::size_t available() const override { return data_.size() - data_pos_; }
  std::size_t write(std::span<const std::uint8_t> bytes) override;
  void flush(int timeout_ms) override;
  void set_dtr(bool on) override;
  [[nodiscard]] int wait_fd() const override;
  void hang_up() override;
  [[nodiscard]] bool output_waiting() const override {
    return !pending_.empty() || inner_->output_waiting();
  }

  [[nodiscard]] const TelnetFilter& filter() const { return filter_; }
  // Asks the caller's client for its terminal's name; the answer comes with later pumps, in
  // filter().
  void ask_terminal_name();

 private:
  bool send_pending();  // true when nothing is left waiting

  TelnetFilter filter_;
  std::vector<std::uint8_t> data_;  // the caller's bytes, protocol removed
  std::size_t data_pos_ = 0;
  std::vector<std::uint8_t> pending_;  // escaped output and answers the inner line has not taken
};

}  // namespace host
