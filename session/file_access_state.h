// The file access layer's state: retry count, last DOS call, last file name, handle name table.
#pragma once

namespace session {

struct FileAccessState {};

}  // namespace session
