// The least work that gives the result of "Add All Text File(s) In Folder"
// once the folder is chosen: the breadth-first walk of the tree and every
// file of it that the adding keeps, in the program's order, as UTF-16 paths
// in program notation. bench/compare.sh times the program's adding against
// it and checks that both give the same paths in the same order.
//
//   bare_walk DIR PROGRAM_DIR EXT [list]
//       DIR: the host folder; PROGRAM_DIR: the same folder in program
//       notation (Z:\tmp\tree); EXT: the extension, as the adding asks it.
//       Prints the seconds it took and the files found; with "list", after
//       the timing, every path found, UTF-8, one a line.
//
// What the program's rules make it do, and no more:
// - the walk lists every folder for its sub-folders, and only once it is
//   over is each folder of its result listed for its files: what changes in
//   the tree while the walk runs (window events run during it) is seen as it
//   is afterwards, so every folder is listed twice; a listing opens the
//   folder by its whole path and reads it with getdents64 in large blocks;
// - a sub-folder is looked at once (fstatat beside the listing) for what it
//   is after links and for its identity: a folder reached twice is entered
//   once; where its device differs from its parent's, statfs tells a pseudo
//   file system, which is not entered;
// - names that cannot be written in program notation (holding "\"), are not
//   UTF-8, or are unsafe (a control character, "?", a Windows-1252 code from
//   127 to 159) are left out; a folder whose program path reaches 260
//   characters is neither listed nor are its files taken;
// - a file is kept when it matches "*.EXT" (case-insensitively), does not
//   start with "~", is a regular file after links (the entry's type, or a
//   look where the type says link or nothing) in a folder that can be
//   entered (one faccessat, only for a folder that has candidates), and,
//   for a name starting with ".", is not exactly hidden + archive: a
//   regular file, not a link, that the user may write (one faccessat);
// - the entries of a folder are taken in the order NTFS lists them: names
//   compared in upper case, then as they are.
// Exits 1 when the folder cannot be walked at all.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kPathLimit = 260;

// Folders already reached, by device and node: open addressing, no
// allocation an entry.
class IdSet {
public:
    IdSet() : m_slots(1024) {}
    // False when the id was there already.
    bool insert(std::uint64_t dev, std::uint64_t ino)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        return put(m_slots, dev, ino);
    }

private:
    struct Slot {
        std::uint64_t dev = 0;
        std::uint64_t ino = 0;
        bool used = false;
    };
    static size_t hashOf(std::uint64_t dev, std::uint64_t ino)
    {
        std::uint64_t h = (ino ^ (dev * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        return size_t(h ^ (h >> 31));
    }
    bool put(std::vector<Slot>& slots, std::uint64_t dev, std::uint64_t ino)
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = hashOf(dev, ino) & mask;; i = (i + 1) & mask) {
            Slot& s = slots[i];
            if (!s.used) {
                s = {dev, ino, true};
                ++m_used;
                return true;
            }
            if (s.dev == dev && s.ino == ino)
                return false;
        }
    }
    void grow()
    {
        std::vector<Slot> bigger(m_slots.size() * 2);
        m_used = 0;
        for (const Slot& s : m_slots) {
            if (s.used)
                put(bigger, s.dev, s.ino);
        }
        m_slots.swap(bigger);
    }
    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

// Decodes strict UTF-8 into code points; false when it is not UTF-8.
bool decodeUtf8(std::string_view s, std::vector<char32_t>& out)
{
    out.clear();
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        size_t need;
        char32_t cp;
        char32_t min;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (s.size() - i <= need)
            return false;
        for (size_t k = 1; k <= need; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += need + 1;
    }
    return true;
}

bool isAscii(std::string_view s)
{
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

void appendUtf16(std::u16string& to, const std::vector<char32_t>& cps)
{
    for (const char32_t cp : cps) {
        if (cp < 0x10000) {
            to.push_back(char16_t(cp));
        } else {
            to.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            to.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
}

// Windows-1252 codes 128 to 159 as characters; with the C1 controls they
// make a folder name unsafe.
bool unsafeCharacter(char32_t cp)
{
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    if (cp < 32 || cp == '?' || (cp >= 127 && cp <= 159))
        return true;
    return std::find(std::begin(kHigh), std::end(kHigh), cp) != std::end(kHigh);
}

// One entry of a listing, ready to be put in order.
struct Entry {
    size_t at = 0; // the name in the folder's names
    size_t size = 0;
    std::u16string upper;  // the order key where the name is not ASCII
    std::u16string utf16;  // the name where it is not ASCII
    std::uint64_t dev = 0; // a folder's identity
    std::uint64_t ino = 0;
    bool known = false; // the identity is known
    bool ascii = true;
};

int upperAscii(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// The names of the folder being listed, one after another.
std::string names;

std::string_view nameOf(const Entry& e)
{
    return std::string_view(names).substr(e.at, e.size);
}

bool before(const Entry& a, const Entry& b)
{
    const std::string_view an = nameOf(a), bn = nameOf(b);
    if (a.ascii && b.ascii) {
        const size_t n = std::min(an.size(), bn.size());
        for (size_t i = 0; i < n; ++i) {
            const int x = upperAscii(static_cast<unsigned char>(an[i]));
            const int y = upperAscii(static_cast<unsigned char>(bn[i]));
            if (x != y)
                return x < y;
        }
        if (an.size() != bn.size())
            return an.size() < bn.size();
        return an < bn;
    }
    // Either side beyond ASCII: UTF-16 code units, as the program compares.
    const auto keyOf = [](const Entry& e) {
        if (!e.ascii)
            return e.upper;
        std::u16string k;
        for (const char c : nameOf(e))
            k.push_back(char16_t(upperAscii(static_cast<unsigned char>(c))));
        return k;
    };
    const auto textOf = [](const Entry& e) {
        return e.ascii ? std::u16string(nameOf(e).begin(), nameOf(e).end()) : e.utf16;
    };
    const std::u16string ka = keyOf(a), kb = keyOf(b);
    if (ka != kb)
        return ka < kb;
    return textOf(a) < textOf(b);
}

// "*.EXT" matched the way the system's directory search matches it: "*"
// any run, "?" one character, letters in either case.
bool matches(const std::u16string& name, const std::u16string& pattern)
{
    const auto same = [](char16_t a, char16_t b) {
        return a == b || std::towupper(wint_t(a)) == std::towupper(wint_t(b));
    };
    size_t n = 0, p = 0, starAt = std::u16string::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::u16string::npos) {
            p = starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool pseudoFileSystem(const char* path)
{
    struct statfs fs {};
    if (::statfs(path, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0:     // proc
    case 0x62656572: // sysfs
    case 0x1cd1:     // devpts
    case 0x27e0eb:   // cgroup
    case 0x63677270: // cgroup2
    case 0x64626720: // debugfs
    case 0x74726163: // tracefs
    case 0x73636673: // securityfs
    case 0xcafe4a11: // bpf
    case 0x6165676c: // pstore
    case 0x62656570: // configfs
        return true;
    default:
        return false;
    }
}

struct Folder {
    std::string host;       // host path, no trailing slash
    std::u16string program; // program path with its trailing backslash
    std::uint64_t dev;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "list") != 0)) {
        std::fprintf(stderr, "usage: bare_walk DIR PROGRAM_DIR EXT [list]\n");
        return 2;
    }
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const auto start = std::chrono::steady_clock::now();

    std::vector<char32_t> cps;
    const auto toUtf16 = [&](std::string_view s, std::u16string& to) {
        if (!decodeUtf8(s, cps))
            return false;
        appendUtf16(to, cps);
        return true;
    };
    std::u16string pattern = u"*.";
    std::u16string root;
    if (!toUtf16(argv[3], pattern) || !toUtf16(argv[2], root)) {
        std::fprintf(stderr, "bare_walk: arguments not UTF-8\n");
        return 2;
    }
    const bool everyName = pattern == u"*.*" || pattern == u"*";
    // "*.txt" and its kind: a suffix of ASCII letters compared in upper case.
    std::string suffix;
    if (!everyName && isAscii(argv[3]) && !std::strpbrk(argv[3], "*?")) {
        suffix = std::string(".") + argv[3];
        for (char& c : suffix)
            c = char(upperAscii(static_cast<unsigned char>(c)));
    }

    std::vector<Folder> folders; // the walk's folder set, in its order
    IdSet seen;
    {
        struct stat st {};
        if (::stat(argv[1], &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "bare_walk: %s is not a folder\n", argv[1]);
            return 1;
        }
        seen.insert(st.st_dev, st.st_ino);
        std::string host = argv[1];
        while (host.size() > 1 && host.back() == '/')
            host.pop_back();
        if (root.empty() || root.back() != u'\\')
            root.push_back(u'\\');
        folders.push_back({host, root, std::uint64_t(st.st_dev)});
    }

    // The paths found, one after another in one block.
    std::u16string found;
    std::vector<size_t> ends;
    alignas(dirent64) static char block[65536];
    std::vector<Entry> subFolders, files;

    // The walk first, every folder listed for its sub-folders; then each
    // folder of the result listed again for its files, in the same order.
    std::vector<char> dropped; // a folder of the walk whose listing failed
    for (const bool walking : {true, false})
        for (size_t f = 0; f < folders.size(); ++f) {
            if (walking)
                dropped.push_back(0);
            if (folders[f].program.size() >= kPathLimit || dropped[f])
                continue;
            const int dfd = ::open(folders[f].host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dfd < 0) {
                if (f == 0) {
                    std::fprintf(stderr, "bare_walk: %s: %s\n", argv[1], std::strerror(errno));
                    return 1;
                }
                dropped[f] = 1;
                continue;
            }
            subFolders.clear();
            files.clear();
            int enterable = -1; // not asked yet
            names.clear();
            for (;;) {
                const long filled = ::getdents64(dfd, block, sizeof block);
                if (filled <= 0)
                    break;
                for (long at = 0; at < filled;) {
                    const auto* d = reinterpret_cast<const dirent64*>(block + at);
                    at += d->d_reclen;
                    const char* n = d->d_name;
                    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
                        continue;
                    // The walk wants folders only, the files pass files only.
                    if ((walking && d->d_type == DT_REG) || (!walking && d->d_type == DT_DIR))
                        continue;
                    if (walking && d->d_type != DT_DIR && d->d_type != DT_LNK &&
                        d->d_type != DT_UNKNOWN)
                        continue;
                    const std::string_view name(n);
                    if (name.find('\\') != std::string_view::npos)
                        continue;
                    Entry e;
                    e.at = names.size();
                    e.size = name.size();
                    e.ascii = isAscii(name);
                    if (!e.ascii) {
                        if (!decodeUtf8(name, cps))
                            continue; // no program path names it
                        appendUtf16(e.utf16, cps);
                    }
                    bool folder = false;
                    bool regular = d->d_type == DT_REG;
                    if (d->d_type == DT_DIR || d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
                        struct stat st {};
                        if (::fstatat(dfd, n, &st, 0) == 0) {
                            folder = S_ISDIR(st.st_mode);
                            regular = S_ISREG(st.st_mode);
                            if (folder)
                                e.dev = st.st_dev, e.ino = st.st_ino, e.known = true;
                        } else {
                            folder = d->d_type == DT_DIR;
                        }
                    }
                    if (folder != walking)
                        continue;
                    if (folder) {
                        bool unsafe = false;
                        if (e.ascii) {
                            for (const char c : name)
                                unsafe = unsafe || unsafeCharacter(static_cast<unsigned char>(c));
                        } else {
                            for (const char32_t cp : cps)
                                unsafe = unsafe || unsafeCharacter(cp);
                        }
                        if (unsafe)
                            continue;
                    } else {
                        if (!regular || name[0] == '~')
                            continue;
                        if (!everyName) {
                            if (!suffix.empty()) {
                                if (name.size() < suffix.size())
                                    continue;
                                bool same = true;
                                const char* tail = n + name.size() - suffix.size();
                                for (size_t k = 0; k < suffix.size() && same; ++k)
                                    same = upperAscii(static_cast<unsigned char>(tail[k])) ==
                                           suffix[k];
                                if (!same)
                                    continue;
                            } else {
                                const std::u16string text =
                                    e.ascii ? std::u16string(name.begin(), name.end()) : e.utf16;
                                if (!matches(text, pattern))
                                    continue;
                            }
                        }
                        if (enterable < 0)
                            enterable = ::faccessat(dfd, ".", X_OK, AT_EACCESS) == 0;
                        if (!enterable)
                            continue;
                        // Hidden + archive and nothing else: a plain regular file
                        // the user may write.
                        if (name[0] == '.') {
                            bool link = d->d_type == DT_LNK;
                            if (d->d_type == DT_UNKNOWN) {
                                struct stat ls {};
                                link = ::fstatat(dfd, n, &ls, AT_SYMLINK_NOFOLLOW) == 0 &&
                                       S_ISLNK(ls.st_mode);
                            }
                            if (!link && ::faccessat(dfd, n, W_OK, 0) == 0)
                                continue;
                        }
                    }
                    if (!e.ascii) {
                        for (const char16_t c : e.utf16)
                            e.upper.push_back(
                                char16_t(c < 0x80 ? upperAscii(c) : std::towupper(c)));
                    }
                    names += name;
                    (folder ? subFolders : files).push_back(std::move(e));
                }
            }
            ::close(dfd);

            std::sort(files.begin(), files.end(), before);
            for (const Entry& e : files) {
                found += folders[f].program;
                if (e.ascii)
                    found.append(nameOf(e).begin(), nameOf(e).end());
                else
                    found += e.utf16;
                ends.push_back(found.size());
            }
            std::sort(subFolders.begin(), subFolders.end(), before);
            for (const Entry& e : subFolders) {
                if (e.known && !seen.insert(e.dev, e.ino))
                    continue;
                Folder sub;
                sub.host.reserve(folders[f].host.size() + 1 + nameOf(e).size());
                sub.host = folders[f].host;
                sub.host += '/';
                sub.host += nameOf(e);
                if (e.known && e.dev != folders[f].dev && pseudoFileSystem(sub.host.c_str()))
                    continue;
                sub.program.reserve(folders[f].program.size() + nameOf(e).size() + 1);
                sub.program = folders[f].program;
                if (e.ascii)
                    sub.program.append(nameOf(e).begin(), nameOf(e).end());
                else
                    sub.program += e.utf16;
                sub.program += u'\\';
                sub.dev = e.known ? e.dev : folders[f].dev;
                folders.push_back(std::move(sub));
            }
        }

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %zu\n", seconds, ends.size());
    if (argc == 5) {
        size_t from = 0;
        std::string line;
        for (const size_t end : ends) {
            line.clear();
            for (size_t i = from; i < end; ++i) {
                char32_t cp = found[i];
                if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < end) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (found[++i] - 0xDC00);
                }
                if (cp < 0x80) {
                    line += char(cp);
                } else if (cp < 0x800) {
                    line += char(0xC0 | (cp >> 6)), line += char(0x80 | (cp & 0x3F));
                } else if (cp < 0x10000) {
                    line += char(0xE0 | (cp >> 12)), line += char(0x80 | ((cp >> 6) & 0x3F));
                    line += char(0x80 | (cp & 0x3F));
                } else {
                    line += char(0xF0 | (cp >> 18)), line += char(0x80 | ((cp >> 12) & 0x3F));
                    line += char(0x80 | ((cp >> 6) & 0x3F)), line += char(0x80 | (cp & 0x3F));
                }
            }
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
            from = end;
        }
    }
    return 0;
}
