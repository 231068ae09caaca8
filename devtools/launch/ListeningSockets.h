#pragma once

#include <cstdint>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace korvex::devtools {

// The inodes of the sockets in a /proc/net/tcp or /proc/net/tcp6 table that are in the LISTEN
// state with `port` as their local port, in the table's order. Other columns never count, so a
// connection whose remote port or inode happens to hold the same digits is not taken.
std::vector<std::uint64_t> ListeningSocketInodes(std::string_view table, int port);

// True when no TCP socket (IPv4 or IPv6) listens on `port`. A port outside 1..65535 is never free.
bool IsPortFree(int port);

// The id of a process holding a socket that listens on `port` (the lowest such id when several
// hold it, as a forked child inherits its parent's socket); 0 when none is found or the process
// is not visible to this one.
pid_t GetListeningProcessId(int port);

}  // namespace korvex::devtools
