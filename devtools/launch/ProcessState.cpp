/*
 * Decides from the kernel's status file whether an id belongs to a process that has not ended.
 */
#include "devtools/launch/ProcessState.h"

#include <charconv>
#include <fstream>
#include <string>

namespace korvex::devtools {

bool IsProcessAlive(pid_t id)
{
    if (id <= 0)
        return false;
    // /proc/<id> also answers for a thread id; only a thread-group leader is a process.
    std::ifstream status("/proc/" + std::to_string(id) + "/status");
    // Stays 0 when the file cannot be opened, as for an unused id, and the answer is then false.
    char state = 0;
    bool isProcess = false;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("State:")) {
            const auto letter = line.find_first_not_of(" \t", 6);
            if (letter != std::string::npos)
                state = line[letter];
        } else if (line.starts_with("Tgid:")) {
            const auto digits = line.find_first_not_of(" \t", 5);
            pid_t group = 0;
            if (digits != std::string::npos)
                std::from_chars(line.data() + digits, line.data() + line.size(), group);
            isProcess = group == id;
        }
    }
    // 'Z' has ended but is not yet reaped, 'X' is dead; sleeping and stopped processes count as
    // alive.
    return isProcess && state != 0 && state != 'Z' && state != 'X';
}

}  // namespace korvex::devtools
