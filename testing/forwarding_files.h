// A file system that hands every call to the one it wraps. It is the base of wrappers that change
// a few calls and leave the rest alone: FaultyFiles fails the calls a test chooses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/files.h"

namespace rig {

// Each override passes its arguments on and returns the result unchanged, so a derived class
// overrides just what it wants to change. The forwarding goes one way: calls that the wrapped file
// system makes on itself do not come back through a derived override. A virtual function added to
// host::FileSystem needs a forwarder here as well; one with a default body would otherwise run
// that default on the wrapper without reaching the wrapped object.
class ForwardingFiles : public host::FileSystem {
 public:
  // Keeps a reference and takes no ownership: base must outlive the wrapper.
  explicit ForwardingFiles(host::FileSystem& base) : base_(base) {}

  // The file system every call goes to.
  host::FileSystem& base() { return base_; }

  // The id in the result is the wrapped file system's own, not translated, so a file opened here
  // can also be used through base().
  host::FileResult<host::FileId> open(std::string_view path, host::Access access,
                                      host::Sharing sharing) override {
    return base_.open(path, access, sharing);
  }
  host::FileResult<host::FileId> create(std::string_view path, bool read_only) override {
    return base_.create(path, read_only);
  }
  host::FileResult<host::FileId> create_new(std::string_view path, bool read_only) override {
    return base_.create_new(path, read_only);
  }
  // The offset comes with each call, so no file position is kept here that a failed or shortened
  // read in a derived class would have to put right.
  host::FileResult<std::uint32_t> read(host::FileId file, std::uint64_t offset,
                                       std::span<std::uint8_t> buffer) override {
    return base_.read(file, offset, buffer);
  }
  host::FileResult<std::uint32_t> write(host::FileId file, std::uint64_t offset,
                                        std::span<const std::uint8_t> data) override {
    return base_.write(file, offset, data);
  }
  std::uint16_t truncate(host::FileId file, std::uint64_t size) override {
    return base_.truncate(file, size);
  }
  host::FileResult<std::uint64_t> size(host::FileId file) override { return base_.size(file); }
  std::uint16_t close(host::FileId file) override { return base_.close(file); }
  std::uint16_t lock(host::FileId file, std::uint64_t offset, std::uint64_t length) override {
    return base_.lock(file, offset, length);
  }
  std::uint16_t unlock(host::FileId file, std::uint64_t offset, std::uint64_t length) override {
    return base_.unlock(file, offset, length);
  }
  int drive_of(host::FileId file) override { return base_.drive_of(file); }
  bool is_device(host::FileId file) override { return base_.is_device(file); }

  std::uint16_t remove(std::string_view path) override { return base_.remove(path); }
  std::uint16_t rename(std::string_view from, std::string_view to) override {
    return base_.rename(from, to);
  }
  // Goes straight to the wrapped replace. A derived class that refuses remove or rename does not
  // thereby refuse this.
  std::uint16_t replace(std::string_view from, std::string_view to) override {
    return base_.replace(from, to);
  }
  std::uint16_t make_directory(std::string_view path) override {
    return base_.make_directory(path);
  }
  std::uint16_t remove_directory(std::string_view path) override {
    return base_.remove_directory(path);
  }
  host::FileResult<host::FileInfo> stat(std::string_view path) override { return base_.stat(path); }
  bool is_device_path(std::string_view path) override { return base_.is_device_path(path); }
  host::FileResult<std::vector<host::FileInfo>> list(std::string_view directory) override {
    return base_.list(directory);
  }

  // The wrapper keeps no drive or directory of its own, so a change made through it also holds for
  // calls made on base(), and the other way round.
  int current_drive() override { return base_.current_drive(); }
  std::uint16_t set_current_drive(int drive) override { return base_.set_current_drive(drive); }
  host::FileResult<std::string> current_directory(int drive) override {
    return base_.current_directory(drive);
  }
  std::uint16_t change_directory(std::string_view path) override {
    return base_.change_directory(path);
  }

  host::FileResult<std::string> host_path(std::string_view path) override {
    return base_.host_path(path);
  }
  // The error comes from the caller, so a code that a derived class made up also ends up here for
  // the wrapped file system to explain.
  host::PathAccount explain(std::string_view path, std::uint16_t error) override {
    return base_.explain(path, error);
  }

 private:
  // Being a reference, it cannot be pointed elsewhere later, and wrappers cannot be assigned to
  // one another.
  host::FileSystem& base_;
};

}  // namespace rig
