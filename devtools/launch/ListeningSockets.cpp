/*
 * Finds out from /proc who listens on a TCP port, in two steps. The kernel's socket tables give
 * the inodes of the sockets listening there, then the open descriptors of each process are
 * searched for a link naming one of those inodes. IsPortFree needs only the first step. Tables,
 * process list and descriptors are read one after the other, so sockets and processes may come or
 * go in between, and an answer describes a moment already past.
 */
#include "devtools/launch/ListeningSockets.h"

#include "platform/core/TextLines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace korvex::devtools {

namespace {

constexpr std::array kTables = {"/proc/net/tcp", "/proc/net/tcp6"};
constexpr std::string_view kListenState = "0A";

bool ValidPort(int port)
{
    return port > 0 && port <= 65535;
}

// The fields are views into `line`, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (true) {
        const auto start = line.find_first_not_of(" \t\r");
        if (start == std::string_view::npos)
            return fields;
        line.remove_prefix(start);
        // The last field has no blank after it; the npos found there is cut to the line's length.
        const auto end = std::min(line.find_first_of(" \t\r"), line.size());
        fields.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
}

// The whole text must be a number that fits: "12ab" fails, yet leaves 12 in `value`, so use it
// only after true.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value, int base)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size();
}

// "0100007F:2475" (IPv4) or a 32-digit IPv6 address, then the port in hexadecimal.
bool LocalPortIs(std::string_view address, int port)
{
    // Only the part after the last colon counts, whatever the address: "0100007F:2475" is port
    // 0x2475, or 9333.
    const auto colon = address.rfind(':');
    unsigned value = 0;
    return colon != std::string_view::npos && ParseNumber(address.substr(colon + 1), value, 16) &&
           value == static_cast<unsigned>(port);
}

// A table that cannot be opened reads as empty text and adds no inodes.
std::string ReadWholeFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint64_t> ListeningInodes(int port)
{
    std::vector<std::uint64_t> inodes;
    for (const char* table : kTables) {
        const auto found = ListeningSocketInodes(ReadWholeFile(table), port);
        inodes.insert(inodes.end(), found.begin(), found.end());
    }
    return inodes;
}

std::vector<pid_t> ProcessIds()
{
    std::vector<pid_t> ids;
    DIR* proc = opendir("/proc");
    if (!proc)
        return ids;
    while (const dirent* entry = readdir(proc)) {
        pid_t id = 0;
        if (ParseNumber(std::string_view(entry->d_name), id, 10) && id > 0)
            ids.push_back(id);
    }
    closedir(proc);
    // readdir promises no order; GetListeningProcessId relies on ascending ids to return the
    // lowest holder.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Whether one of the process's open files is one of the sockets ("socket:[inode]").
bool HoldsSocket(pid_t id, const std::vector<std::string>& links)
{
    const std::string folder = "/proc/" + std::to_string(id) + "/fd";
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    // On success `fds` owns folderFd and closedir closes it; only on failure must it be closed
    // here.
    DIR* fds = fdopendir(folderFd);
    if (!fds) {
        close(folderFd);
        return false;
    }
    bool holds = false;
    std::array<char, 64> target{};
    while (const dirent* entry = readdir(fds)) {
        const ssize_t length = readlinkat(folderFd, entry->d_name, target.data(), target.size());
        // A full buffer may hold a cut-off target. Socket links need at most 29 characters, so
        // none is lost; "." and ".." are no links and fail.
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            continue;
        const std::string_view link(target.data(), static_cast<std::size_t>(length));
        if (std::find(links.begin(), links.end(), link) != links.end()) {
            holds = true;
            break;
        }
    }
    closedir(fds);
    return holds;
}

}  // namespace

std::vector<std::uint64_t> ListeningSocketInodes(std::string_view table, int port)
{
    std::vector<std::uint64_t> inodes;
    if (!ValidPort(port))
        return inodes;
    for (const std::string& line : platform::SplitLines(table)) {
        const auto fields = Fields(line);
        // sl, local address, remote address, state, queues, timer, retransmits, uid, timeout, inode
        std::uint64_t inode = 0;
        // The count is tested first, since the indexing below relies on it. The heading row drops
        // out at the state column.
        if (fields.size() >= 10 && fields[3] == kListenState && LocalPortIs(fields[1], port) &&
            ParseNumber(fields[9], inode, 10))
            inodes.push_back(inode);
    }
    return inodes;
}

bool IsPortFree(int port)
{
    // Without the range check, the empty list returned for an invalid port would read as free.
    return ValidPort(port) && ListeningInodes(port).empty();
}

pid_t GetListeningProcessId(int port)
{
    std::vector<std::string> links;
    for (const auto inode : ListeningInodes(port)) {
        // Inode 0 names no open file to search for, though such a row still makes IsPortFree say
        // no.
        if (inode != 0)
            links.push_back("socket:[" + std::to_string(inode) + "]");
    }
    if (links.empty())
        return 0;
    for (const pid_t id : ProcessIds()) {
        if (HoldsSocket(id, links))
            return id;
    }
    return 0;
}

}  // namespace korvex::devtools
