// The stream console: the local output stream goes to a descriptor as bytes (standard output),
// local keys come from another (standard input); its end is the end of the sysop's keyboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host/console_device.h"

namespace host {

class StreamConsole : public ConsoleDevice {
 public:
  StreamConsole(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

  int wait_fd() const override { return ended_ ? -1 : in_fd_; }
  bool read_key(std::uint16_t& key_word) override;
  bool input_ended() const override { return ended_ && pos_ == len_; }
  void write_output(std::string_view bytes) override;
  void show(const ScreenFrame&) override {}

 private:
  bool fill();

  int in_fd_;
  int out_fd_;
  bool ended_ = false;
  bool out_broken_ = false;
  bool last_was_cr_ = false;
  unsigned char buf_[512];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

}  // namespace host
