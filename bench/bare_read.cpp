// The least work that reads a list file as the program's reader must: the
// file read into memory in one pass, cut into lines at CR LF, LF and a lone
// CR, each line decoded to UTF-16 as UTF-8 when its bytes are valid UTF-8
// (and do not start with a byte-order mark), else as Windows-1252, one byte
// to one character. The lines end as views into the one decoded text.
// bench/compare.sh times the program's reader against it.
//
//   bare_read FILE        prints the seconds the reading took, the lines and,
//                         after the timing, a hash of the lines' characters
//                         (the program's side prints the same hash)
//
// One pass over the bytes, sixteen at a time: each block is widened into
// the text where it stands while its line breaks and its bytes beyond ASCII
// are found; only a line that holds such a byte is looked at again (checked,
// then decoded in place). The buffers are backed with large pages up front,
// as the program does. Read with read(), not mapped: a mapped file that
// shrinks under the reader ends the process, which the program must never
// risk. Exits 1 when the file cannot be read.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Line {
    std::uint64_t begin; // in characters of the text
    std::uint64_t size;
};

// 0x80..0x9F of Windows-1252; the undefined five map to the C1 control.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bare_read: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

// Anonymous memory on a 2 MB boundary, asked to be backed by large pages and
// provided at once, as the program's prepareLargeBlock() does.
void* largeBlock(size_t bytes, bool provide)
{
    constexpr size_t kAlign = size_t(2) << 20;
    const size_t length = bytes + kAlign;
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        fail("mmap");
    auto* aligned =
        reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(p) + kAlign - 1) & ~(kAlign - 1));
    ::madvise(aligned, bytes, MADV_HUGEPAGE);
    if (provide && bytes >= (size_t(4) << 20))
        ::madvise(aligned, bytes, 23 /* MADV_POPULATE_WRITE */);
    return aligned;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
bool validUtf8(const unsigned char* s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t need;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (n - i <= need)
            return false;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (size_t k = 2; k <= need; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += need + 1;
    }
    return true;
}

// Decodes a line holding bytes beyond ASCII over its widened copy; gives the
// characters it took.
size_t decodeLine(const unsigned char* s, size_t n, char16_t* out)
{
    const bool mark = n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF;
    if (mark || !validUtf8(s, n)) {
        for (size_t i = 0; i < n; ++i) {
            if ((s[i] & 0xE0) == 0x80)
                out[i] = kHigh[s[i] - 0x80];
        }
        return n;
    }
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        const unsigned c = s[i];
        if (c < 0x80) {
            out[o++] = char16_t(c);
            i += 1;
        } else if (c < 0xE0) {
            out[o++] = char16_t(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if (c < 0xF0) {
            out[o++] = char16_t(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
        } else {
            const unsigned cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) |
                                ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            out[o++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out[o++] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            i += 4;
        }
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_read FILE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();

    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(argv[1]);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        fail(argv[1]);
    const size_t size = size_t(st.st_size);
    auto* in = static_cast<unsigned char*>(largeBlock(size + 16, true));
    size_t n = 0;
    while (n < size) {
        const ssize_t got = ::read(fd, in + n, size - n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(argv[1]);
        if (got == 0)
            break;
        n += size_t(got);
    }
    ::close(fd);

    // The text in place of the bytes: a line's characters start where its
    // bytes did, and never take more places than its bytes.
    auto* text = static_cast<char16_t*>(largeBlock((n + 16) * sizeof(char16_t), true));
    // At most one line a byte, and one for an empty file; only the pages the
    // lines reach are touched.
    auto* lines = static_cast<Line*>(largeBlock((n + 1) * sizeof(Line), false));
    size_t count = 0;

    size_t lineStart = 0;
    bool high = false; // a byte beyond ASCII in the current line so far
    const auto endLine = [&](size_t end, bool lineHigh) {
        size_t chars = end - lineStart;
        if (lineHigh)
            chars = decodeLine(in + lineStart, chars, text + lineStart);
        lines[count++] = {lineStart, chars};
    };
    // A break at `at`: the LF of a CR LF only closes the break the CR opened.
    const auto lineBreak = [&](size_t at, bool lineHigh) {
        if (in[at] == '\n' && at == lineStart && at > 0 && in[at - 1] == '\r') {
            lineStart = at + 1;
            return;
        }
        endLine(at, lineHigh);
        lineStart = at + 1;
    };

    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    // The last block runs over the end into the zeros that follow the bytes
    // read: neither a break nor beyond ASCII.
    for (; i < n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i + 8), _mm_unpackhi_epi8(v, zero));
        unsigned breaks =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        unsigned highBits = unsigned(_mm_movemask_epi8(v));
        while (breaks) {
            const unsigned bit = unsigned(__builtin_ctz(breaks));
            const unsigned below = (1u << bit) - 1;
            lineBreak(i + bit, high || (highBits & below));
            highBits &= ~(below | (1u << bit));
            high = false;
            breaks &= breaks - 1;
        }
        high = high || highBits;
    }
    if (lineStart < n || count == 0)
        endLine(n, high);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // FNV-1a over every line's characters, each line closed by a value no
    // character has.
    std::uint64_t hash = 14695981039346656037ull;
    for (size_t k = 0; k < count; ++k) {
        for (size_t c = 0; c < lines[k].size; ++c)
            hash = (hash ^ text[lines[k].begin + c]) * 1099511628211ull;
        hash = (hash ^ 0x10000u) * 1099511628211ull;
    }
    std::printf("%.6f %zu %016llx\n", seconds, count, static_cast<unsigned long long>(hash));
    return 0;
}
