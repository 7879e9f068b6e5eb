// The one way the sysop's tools open a file they read: --fix its inputs, the import its
// collections, their indexes and the file it replaces, the show its screens. Each opens the
// name as a run opens a board file, so a tool run by root in a directory that another account
// may write reads nothing that account sent it to, and waits on nothing.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quorlith {

// Opens `name` for reading by the board's file rule (FileSystem::open_board_file): a
// symbolic link is passed only when it is the running account's or root's, and only a
// regular file or the null device is opened, never a device or a FIFO, which could hold the
// tool or feel the open. What the name is, as look_up_name tells it, is weighed by the same
// rule first, so that a file system whose open takes every name (Windows, where COM1 and CON
// name devices in any directory) refuses one too. Returns 0 with the handle, or the code:
// CODE_LINK_REFUSED, CODE_NOT_A_FILE, access denied for a directory, or the open's own. A
// seam call short of memory throws std::bad_alloc, for the tool's one handler to report.
int open_input(FileSystem& fs, const std::string& name, int& handle);

// What open_input refused `name` for with `code`, naming what it is: "COM1 is a device",
// "NAME is a FIFO (named pipe)", "NAME is a socket", "NAME passes through a symbolic link of
// user id 65534, which is not followed"; "" for any other code, which the caller words as
// the error it is.
std::string refusal_text(FileSystem& fs, const std::string& name, int code);

}  // namespace quorlith
