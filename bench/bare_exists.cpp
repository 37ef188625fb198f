// The least work that finds every folder of a list already there: one
// stat() a line, the folder named by its whole path, as the program must
// look at each line's folder. bench/compare.sh times the creation run over
// a list whose folders all exist against it.
//
//   bare_exists LIST      LIST: absolute host paths, one a line
//                         prints the seconds it took and the folders found
//
// Exits 1 when any line's folder is missing or not a folder.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_exists LIST\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::fprintf(stderr, "bare_exists: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::vector<char> list(size_t(st.st_size) + 1);
    size_t n = 0;
    while (n < size_t(st.st_size)) {
        const ssize_t got = ::read(fd, list.data() + n, size_t(st.st_size) - n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        n += size_t(got);
    }
    ::close(fd);

    size_t found = 0;
    size_t missing = 0;
    char* line = list.data();
    char* const end = list.data() + n;
    while (line < end) {
        char* nl = static_cast<char*>(std::memchr(line, '\n', size_t(end - line)));
        if (!nl)
            nl = end;
        *nl = '\0';
        if (nl > line) {
            if (::stat(line, &st) == 0 && S_ISDIR(st.st_mode))
                ++found;
            else if (missing++ == 0)
                std::fprintf(stderr, "bare_exists: %s: not a folder\n", line);
        }
        line = nl + 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %zu\n", seconds, found);
    return missing == 0 ? 0 : 1;
}
