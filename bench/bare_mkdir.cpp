// The least work that makes a set of new folders: one mkdir() for each folder
// the list names or implies below BASE, parents first, each exactly once,
// nothing looked at beforehand. bench/compare.sh times the creation run
// against it.
//
//   bare_mkdir LIST BASE     LIST: absolute host paths, one a line, below BASE
//                            prints the seconds it took and the folders made
//
// Exits 1 when any mkdir() failed, so a wrong data set cannot pass for fast.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare_mkdir LIST BASE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "bare_mkdir: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string base = argv[2];
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();

    // Every folder once, in the order the lines first reach it: a parent is
    // always reached before its children.
    std::vector<std::string> order;
    std::unordered_set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        while (line.size() > base.size() && line.back() == '/')
            line.pop_back();
        if (line.size() <= base.size() + 1 || line.compare(0, base.size(), base) != 0 ||
            line[base.size()] != '/')
            continue;
        for (size_t slash = line.find('/', base.size() + 1);; slash = line.find('/', slash + 1)) {
            std::string folder = line.substr(0, slash);
            if (seen.insert(folder).second)
                order.push_back(std::move(folder));
            if (slash == std::string::npos)
                break;
        }
    }

    size_t failed = 0;
    for (const std::string& folder : order) {
        if (mkdir(folder.c_str(), 0777) != 0 && failed++ == 0)
            std::fprintf(stderr, "bare_mkdir: %s: %s\n", folder.c_str(), std::strerror(errno));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %zu\n", seconds, order.size() - failed);
    return failed == 0 ? 0 : 1;
}
