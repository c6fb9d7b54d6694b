// Finding the caller among the descriptors the door was started with: a host that runs the door
// inside an emulator hands over the emulator's descriptors, the serial port's connected TCP
// socket among them, without saying which number it has.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host {

// One open descriptor, as the search and the board check tell it.
struct DescriptorFound {
  int fd = -1;
  std::string what;  // "tty", "pipe", "unix socket", "TCP listener on port 23" ...
  bool connected_tcp = false;
  std::uint16_t local_port = 0;  // a TCP socket's own port
  std::string peer;              // a connected TCP socket's far end: "10.0.0.5:5123"
};

// What one descriptor is; what is "not open" for a closed one.
DescriptorFound describe_descriptor(int fd);

// "4 tty" or "7 TCP local port 2323 peer 10.0.0.5:5123".
std::string descriptor_text(const DescriptorFound& d);

struct DescriptorSearch {
  int end = 0;  // descriptors 0 to end-1 were looked at
  std::vector<DescriptorFound> found;
};

// Every open descriptor below the process's limit (at most 1024) that the door was started
// with: one marked close-on-exec was opened by the door itself, as all of its own are.
DescriptorSearch search_inherited();

// The one connected TCP socket of the search (the one whose local port is local_port, unless
// that is 0); -1 with a reason naming what was found when there is none or more than one.
int choose_inherited(const DescriptorSearch& search, std::uint16_t local_port, std::string& error);

}  // namespace host
