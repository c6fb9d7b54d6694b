// DOS error codes, as DOS gives them in AX with the carry flag set. The host's file system answers
// in them (it is what DOS stands on here), the PC model's DOS calls return them, and the session
// layer tells them apart for its retries and messages: one table for all of them.
#pragma once

#include <cstdint>

namespace host::dos_error {

inline constexpr std::uint16_t kNone = 0x00;
inline constexpr std::uint16_t kInvalidFunction = 0x01;  // bad origin or sub-function
inline constexpr std::uint16_t kFileNotFound = 0x02;     // the directory exists, the name does not
inline constexpr std::uint16_t kPathNotFound = 0x03;     // a directory is missing, or the drive
inline constexpr std::uint16_t kTooManyOpenFiles = 0x04;
inline constexpr std::uint16_t kAccessDenied = 0x05;  // no permission, a directory, a locked region
inline constexpr std::uint16_t kInvalidHandle = 0x06;
inline constexpr std::uint16_t kInsufficientMemory = 0x08;
inline constexpr std::uint16_t kInvalidBlock = 0x09;
inline constexpr std::uint16_t kInvalidAccessCode = 0x0C;
inline constexpr std::uint16_t kInvalidDrive = 0x0F;
inline constexpr std::uint16_t kCurrentDirectory = 0x10;  // removing the current directory
inline constexpr std::uint16_t kNotSameDevice = 0x11;     // rename across drives
inline constexpr std::uint16_t kNoMoreFiles = 0x12;       // directory search found nothing (more)
inline constexpr std::uint16_t kSeekError = 0x19;         // a seek before the start of the file
inline constexpr std::uint16_t kGeneralFailure = 0x1F;    // any other host failure
// Another opener's sharing mode forbids the open.
inline constexpr std::uint16_t kSharingViolation = 0x20;
inline constexpr std::uint16_t kLockViolation = 0x21;  // the region is locked (or not, on unlock)
inline constexpr std::uint16_t kFileExists = 0x50;     // creating a new file whose name is taken

}  // namespace host::dos_error
