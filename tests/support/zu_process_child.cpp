// Child program of the process helpers' tests. Modes (first argument):
//   echo:      argv[0], the working folder and every environment entry on
//              standard output, then standard input copied to standard
//              output, "to stderr" on standard error; exit status 3.
//   lines N:   N lines of 99 characters and a line feed; exit 0.
//   hang:      "waiting" on standard output, then waits for a signal.
//   bind PORT: binds the TCP port on every local address; "bound" and exit
//              0, or "refused" and exit 1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* mode = argv[1];
    if (std::strcmp(mode, "echo") == 0) {
        char cwd[4096];
        std::printf("argv0=%s\ncwd=%s\n", argv[0], getcwd(cwd, sizeof cwd) ? cwd : "?");
        for (char** e = environ; *e; ++e)
            std::printf("env=%s\n", *e);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0)
            std::fwrite(buf, 1, n, stdout);
        std::fputs("to stderr\n", stderr);
        return 3;
    }
    if (std::strcmp(mode, "lines") == 0 && argc == 3) {
        const long n = std::strtol(argv[2], nullptr, 10);
        char line[101];
        std::memset(line, 'x', 99);
        line[99] = '\n';
        line[100] = 0;
        for (long i = 0; i < n; ++i)
            std::fputs(line, stdout);
        return 0;
    }
    if (std::strcmp(mode, "hang") == 0) {
        std::puts("waiting");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (std::strcmp(mode, "bind") == 0 && argc == 3) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[2])));
        const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(s, 1) == 0;
        std::puts(ok ? "bound" : "refused");
        return ok ? 0 : 1;
    }
    return 2;
}
