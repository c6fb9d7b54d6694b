// State records of the door session: SessionState, the PCBOARD.SYS image, the USERS record, the
// PCBOARD.DAT values and the file access layer's state.
#pragma once

namespace session {

struct SessionState {};
struct PcboardSys {};
struct UserRecord {};
struct BbsConfig {};

}  // namespace session
