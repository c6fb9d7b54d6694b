#include "platform/pc/dos.h"

#include "platform/pc/machine.h"

namespace pc {

struct Dos::Handle {
  int file = -1;
};

Dos::Dos(Machine& m) : machine_(m) {}
Dos::~Dos() = default;

Dos::Handle* Dos::handle_at(std::uint16_t handle) {
  return handle < kHandleSlots ? handles_[handle].get() : nullptr;
}

DosResult Dos::open(std::string_view, std::uint8_t) {
  return {dos_error::kGeneralFailure, 0};
}
DosResult Dos::create(std::string_view, std::uint8_t) {
  return {dos_error::kGeneralFailure, 0};
}
DosResult Dos::read(std::uint16_t, std::uint8_t*, std::uint16_t) {
  return {dos_error::kInvalidHandle, 0};
}
DosResult Dos::write(std::uint16_t, const std::uint8_t*, std::uint16_t) {
  return {dos_error::kInvalidHandle, 0};
}
DosResult Dos::seek(std::uint16_t, std::int32_t, std::uint8_t) {
  return {dos_error::kInvalidHandle, 0};
}
DosResult Dos::close(std::uint16_t) {
  return {dos_error::kInvalidHandle, 0};
}
DosResult Dos::lock(std::uint16_t, std::uint32_t, std::uint32_t) {
  return {dos_error::kInvalidHandle, 0};
}
DosResult Dos::unlock(std::uint16_t, std::uint32_t, std::uint32_t) {
  return {dos_error::kInvalidHandle, 0};
}
DosResult Dos::device_information(std::uint16_t) {
  return {dos_error::kInvalidHandle, 0};
}
DosResult Dos::remove(std::string_view) {
  return {dos_error::kGeneralFailure, 0};
}
DosResult Dos::rename(std::string_view, std::string_view) {
  return {dos_error::kGeneralFailure, 0};
}
DosResult Dos::make_directory(std::string_view) {
  return {dos_error::kGeneralFailure, 0};
}
DosResult Dos::remove_directory(std::string_view) {
  return {dos_error::kGeneralFailure, 0};
}
DosResult Dos::change_directory(std::string_view) {
  return {dos_error::kGeneralFailure, 0};
}
DosResult Dos::find_first(std::string_view, std::uint8_t, FindData&) {
  return {dos_error::kNoMoreFiles, 0};
}
DosResult Dos::find_next(FindData&) {
  return {dos_error::kNoMoreFiles, 0};
}
DosResult Dos::get_current_directory(std::uint8_t, std::string& path) {
  path.clear();
  return {};
}
std::uint8_t Dos::get_current_drive() {
  return 2;
}
DosResult Dos::set_current_drive(std::uint8_t) {
  return {dos_error::kNone, 26};
}
std::optional<std::string> Dos::get_environment(std::string_view) {
  return std::nullopt;
}
DosResult Dos::allocate_memory(std::uint16_t) {
  return {dos_error::kInsufficientMemory, 0};
}
DosResult Dos::free_memory(std::uint16_t) {
  return {dos_error::kInvalidBlock, 0};
}
std::span<std::uint8_t> Dos::memory(std::uint16_t) {
  return {};
}
std::uint16_t Dos::segment_of(const std::uint8_t*) const {
  return 0;
}
std::uint32_t Dos::largest_free_block() const {
  return 0;
}
void Dos::set_memory_budget(std::uint32_t bytes) {
  budget_paragraphs_ = bytes / 16u;
}
DosDate Dos::get_date() {
  return {};
}
DosTime Dos::get_time() {
  return {};
}
bool Dos::raise_interrupt(std::uint8_t number) {
  const InterruptVector v = vectors_[number];
  if (v.handler == nullptr) return false;
  v.handler(v.context);
  return true;
}

}  // namespace pc
