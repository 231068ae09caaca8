/*
 * Checks how the process listening on a TCP port is found, first on fixed text laid out like
 * Linux's /proc/net/tcp and then on live sockets. ListeningSocketInodes picks inodes out of such a
 * text, while IsPortFree and GetListeningProcessId ask the running system. The live tests open
 * loopback sockets inside the test process, so getpid() is the expected owner. Listen opens them,
 * LocalPort reads the port the system picked, and Socket closes them.
 */
#include "devtools/launch/ListeningSockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvex::devtools {
namespace {

// Port 9333 is 2475 in hexadecimal and 37683 is 9333; the inode column holds decimal numbers.
constexpr const char* kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:2475 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1111 1 0 100 0 0 10 0\n"
    "   1: 0100007F:9333 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 2222 1 0 100 0 0 10 0\n"
    "   2: 0100007F:C350 0100007F:2475 01 00000000:00000000 00:00000000 00000000     0        0 3333 1 0 20 4 30 10 -1\n"
    "   3: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 9333 1 0 100 0 0 10 0\n"
    "   4: 0100007F:2475 0100007F:C350 01 00000000:00000000 00:00000000 00000000     0        0 4444 1 0 20 4 30 10 -1\n"
    "   5: 0100007F:2475 0100007F:C351 06 00000000:00000000 03:00001000 00000000     0        0 0 3\n"
    "   6: 0000000000000000FFFF00000100007F:2475 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000     0        0 5555 1 0 100 0 0 10 0\n"
    "   7: 0100007F:2475 00000000:0000 0A\n"
    "   8: 0100007F:zz75 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 6666 1\n";

// `inodes` is compared as a whole, so the expected numbers stand in the order of the table's rows.
struct TableCase {
    const char* name;
    int port;
    std::vector<std::uint64_t> inodes;
};

class ListeningSocketTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(ListeningSocketTable, OnlyListeningSocketsWithThatLocalPort)
{
    EXPECT_EQ(ListeningSocketInodes(kTable, GetParam().port), GetParam().inodes);
}

// Port 9333 is found in rows 0 and 6, which gives 1111 and 5555. Rows 4 and 5 have the same local
// port but state 01 or 06 and not the listening state 0A, row 2 has it as the remote port, row 7
// stops before the inode and the port of row 8 is not hexadecimal. Port 0 has to give nothing
// although 0000 is the remote port of the listening rows.
const TableCase kTableCases[] = {
    {"LocalPortInBothFamilies", 9333, {1111, 5555}},
    {"HexDigitsOfAnotherPort", 37683, {2222}},
    {"InodeHoldingThePortsDigitsDoesNotCount", 80, {9333}},
    {"ConnectionsOnlyDoNotCount", 50000, {}},
    {"PortZero", 0, {}},
    {"PortOutOfRange", 75000, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, ListeningSocketTable, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Owns one descriptor, with -1 for none. Copying is ruled out because two owners would close the
// same number twice, and by then it may belong to another socket.
class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket() { Close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        // Lets Close be called by hand and again by the destructor without a second close().
        fd_ = -1;
    }

private:
    int fd_;
};

// The storage type is large enough for either family, and the family found in it decides which
// layout is read. A failure gives 0, which is not the port of any bound socket.
int LocalPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// A socket listening on the loopback address of `family` on a port the system picks.
int Listen(int family)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The zeroed port field stays as it is, and binding to port 0 is what makes the system choose
    // one.
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        auto* ip6 = reinterpret_cast<sockaddr_in6*>(&address);
        ip6->sin6_family = AF_INET6;
        ip6->sin6_addr = in6addr_loopback;
        length = sizeof *ip6;
    } else {
        auto* ip4 = reinterpret_cast<sockaddr_in*>(&address);
        ip4->sin_family = AF_INET;
        ip4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *ip4;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class ListeningSocketFamilies : public ::testing::TestWithParam<int> {};

TEST_P(ListeningSocketFamilies, ListenerMakesThePortBusyAndNamesThisProcess)
{
    // The same port number in the other family is another port to the system: a test running beside
    // this one may listen there. Such a port is passed over for a fresh one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Declared inside the loop, so each `continue` closes this listener before the next
        // attempt opens another.
        Socket listener(Listen(GetParam()));
        // Just IPv6 may be absent on a machine; a failed IPv4 listener is an error.
        if (listener.Fd() < 0 && GetParam() == AF_INET6)
            GTEST_SKIP() << "no IPv6 loopback here";
        ASSERT_GE(listener.Fd(), 0);
        const int port = LocalPort(listener.Fd());
        ASSERT_GT(port, 0);

        const pid_t listening = GetListeningProcessId(port);
        // Another process's id means that the other family's port is taken, so a new port is
        // tried. A 0 is not retried: it would mean that the listener above was missed, and the
        // checks below have to report that.
        if (listening != getpid() && listening != 0)
            continue;
        EXPECT_FALSE(IsPortFree(port));
        EXPECT_EQ(listening, getpid());

        listener.Close();
        const pid_t owner = GetListeningProcessId(port);
        // Here 0 is the expected answer, and this process's own id would be a stale one that the
        // checks below turn into a failure. Any other owner leads to a new attempt.
        if (owner != 0 && owner != getpid())
            continue;
        EXPECT_TRUE(IsPortFree(port));
        EXPECT_EQ(owner, 0);
        return;
    }
    FAIL() << "every port tried was taken by another process";
}

INSTANTIATE_TEST_SUITE_P(Families, ListeningSocketFamilies, ::testing::Values(AF_INET, AF_INET6),
                         [](const auto& info) { return std::string(info.param == AF_INET ? "IPv4" : "IPv6"); });

TEST(ListeningSockets, ConnectionsOnThePortAreNotListeners)
{
    Socket listener(Listen(AF_INET));
    ASSERT_GE(listener.Fd(), 0);
    const int port = LocalPort(listener.Fd());

    Socket client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(connect(client.Fd(), reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
    Socket served(accept(listener.Fd(), nullptr, nullptr));
    ASSERT_GE(served.Fd(), 0);
    // An accepted connection is a socket of its own, so it stays open when the listener is closed.
    listener.Close();

    // Left: a client whose remote port is the port, and a served connection whose local port is.
    EXPECT_TRUE(IsPortFree(port));
    EXPECT_EQ(GetListeningProcessId(port), 0);
    EXPECT_TRUE(IsPortFree(LocalPort(client.Fd())));
}

TEST(ListeningSockets, PortsOutsideTheRangeAreNeverFree)
{
    EXPECT_FALSE(IsPortFree(0));
    // 65536 is one above the highest port and would become 0 if it were cut to 16 bits.
    EXPECT_FALSE(IsPortFree(65536));
    EXPECT_EQ(GetListeningProcessId(-1), 0);
}

}  // namespace
}  // namespace korvex::devtools
