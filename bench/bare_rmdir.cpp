// The least work that takes away a set of folders a run made: one rmdir() for
// each folder the list names or implies below BASE, deepest first, each
// exactly once, nothing looked at beforehand. bench/compare.sh times the
// undo against it.
//
//   bare_rmdir LIST BASE     LIST: absolute host paths, one a line, below BASE
//                            prints the seconds it took and the folders removed
//
// Exits 1 when any rmdir() failed, so a wrong data set cannot pass for fast.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare_rmdir LIST BASE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "bare_rmdir: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string base = argv[2];
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();

    // Every folder once, with its depth.
    std::vector<std::pair<size_t, std::string>> order;
    std::unordered_set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        while (line.size() > base.size() && line.back() == '/')
            line.pop_back();
        if (line.size() <= base.size() + 1 || line.compare(0, base.size(), base) != 0 ||
            line[base.size()] != '/')
            continue;
        size_t depth = 0;
        for (size_t slash = line.find('/', base.size() + 1);; slash = line.find('/', slash + 1)) {
            ++depth;
            std::string folder = line.substr(0, slash);
            if (seen.insert(folder).second)
                order.push_back({depth, std::move(folder)});
            if (slash == std::string::npos)
                break;
        }
    }
    // Deepest first: a folder is empty once its children are gone.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    size_t failed = 0;
    for (const auto& [depth, folder] : order) {
        if (rmdir(folder.c_str()) != 0 && failed++ == 0)
            std::fprintf(stderr, "bare_rmdir: %s: %s\n", folder.c_str(), std::strerror(errno));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %zu\n", seconds, order.size() - failed);
    return failed == 0 ? 0 : 1;
}
