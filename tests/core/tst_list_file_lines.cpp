#include "core/list_file_lines.h"

#include <QtTest>

using RFTSFSO::ListFileLines;

namespace {

// The ends held narrow, and held wide as past 4 Gi characters.
enum class Width { Narrow, Wide };

// A store holding `lines` as the reader writes them, with `spare` characters
// of room left over.
ListFileLines storeOf(const QStringList& lines, Width width, qsizetype spare = 0)
{
    qsizetype room = spare;
    for (const QString& line : lines)
        room += line.size();
    ListFileLines store(room, size_t(lines.size()), width == Width::Wide ? -1 : room);
    QChar* out = store.next();
    for (const QString& line : lines) {
        std::copy(line.begin(), line.end(), out);
        out += line.size();
        store.endLine(out);
    }
    return store;
}

QStringList linesOf(const ListFileLines& store)
{
    QStringList out;
    for (qsizetype i = 0; i < store.size(); ++i)
        out << store.at(i).toString();
    return out;
}

void addWidthColumn()
{
    QTest::addColumn<Width>("width");
}

} // namespace

Q_DECLARE_METATYPE(Width)

class TestListFileLines : public QObject {
    Q_OBJECT
private slots:
    void linesAsWritten_data();
    void linesAsWritten();
    void widthFollowsTheRoom();
    void moreLinesThanExpected();
    void sieve_data();
    void sieve();
    void sieveSeesEachLineAsWritten();
};

void TestListFileLines::linesAsWritten_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qsizetype>("spare");
    addWidthColumn();
    const QStringList cases[] = {
        {QString()},
        {"C:\\a"},
        {"", "C:\\a", ""},
        {"C:\\a", "", "", "C:\\b"},
        {"x", "yy", "zzz", "", "w"},
        {QString(70000, u'q'), "C:\\short"},
    };
    for (const Width width : {Width::Narrow, Width::Wide}) {
        const char* name = width == Width::Narrow ? "narrow" : "wide";
        for (const QStringList& lines : cases) {
            const QString label = lines.join(u'|').left(20);
            QTest::addRow("%s, room used up: [%s]", name, qPrintable(label))
                << lines << qsizetype(0) << width;
            QTest::addRow("%s, room to spare: [%s]", name, qPrintable(label))
                << lines << qsizetype(7) << width;
        }
    }
}

// Each line begins where the one before ends: the first at the text's start,
// the last at the end of what was written, empty ones anywhere.
void TestListFileLines::linesAsWritten()
{
    QFETCH(QStringList, lines);
    QFETCH(qsizetype, spare);
    QFETCH(Width, width);
    ListFileLines store = storeOf(lines, width, spare);
    QCOMPARE(store.isWide(), width == Width::Wide);
    QCOMPARE(linesOf(store), lines);
    // Giving back the spare room moves nothing.
    store.squeeze();
    QCOMPARE(linesOf(store), lines);
    // Nor does moving the store.
    ListFileLines moved(std::move(store));
    QCOMPARE(linesOf(moved), lines);
}

void TestListFileLines::widthFollowsTheRoom()
{
    QVERIFY(!ListFileLines(10, 1, 10).isWide());
    QVERIFY(ListFileLines(11, 1, 10).isWide());
    QVERIFY(!ListFileLines(0, 0).isWide());
    QCOMPARE(ListFileLines().size(), 0);
}

// The reader guesses how many lines come; more than that still fit, and
// giving back the room keeps them.
void TestListFileLines::moreLinesThanExpected()
{
    const QStringList lines{"C:\\a", "", "C:\\b", "C:\\c", "", "d"};
    ListFileLines store(20, 2);
    QChar* out = store.next();
    for (const QString& line : lines) {
        std::copy(line.begin(), line.end(), out);
        out += line.size();
        store.endLine(out);
    }
    QCOMPARE(linesOf(store), lines);
    store.squeeze();
    QCOMPARE(linesOf(store), lines);
}

void TestListFileLines::sieve_data()
{
    QTest::addColumn<QStringList>("lines");
    // The length each line keeps, -1 to drop it.
    QTest::addColumn<QList<qsizetype>>("kept");
    QTest::addColumn<QStringList>("expected");
    addWidthColumn();
    struct Case {
        const char* name;
        QStringList lines;
        QList<qsizetype> kept;
        QStringList expected;
    };
    const Case cases[] = {
        {"all kept", {"C:\\a", "C:\\bb"}, {4, 5}, {"C:\\a", "C:\\bb"}},
        {"all dropped", {"C:\\a", "", "C:\\b"}, {-1, -1, -1}, {}},
        {"first dropped", {"   ", "C:\\a", "C:\\b"}, {-1, 4, 4}, {"C:\\a", "C:\\b"}},
        {"last dropped", {"C:\\a", "C:\\b", " "}, {4, 4, -1}, {"C:\\a", "C:\\b"}},
        {"every other dropped",
         {"", "C:\\a", " ", "C:\\b", "  ", "C:\\c"},
         {-1, 4, -1, 4, -1, 4},
         {"C:\\a", "C:\\b", "C:\\c"}},
        {"ends cut", {"C:\\a\\", "C:\\b\\", "C:\\c"}, {4, 4, 4}, {"C:\\a", "C:\\b", "C:\\c"}},
        {"cut and moved down",
         {"C:\\a\\", "", "C:\\long\\", "C:\\z"},
         {4, -1, 7, 4},
         {"C:\\a", "C:\\long", "C:\\z"}},
        {"cut to nothing", {"\\", "C:\\a"}, {0, 4}, {"", "C:\\a"}},
        {"longer line after shorter ones",
         {"a", "", QString(40, u'x')},
         {-1, -1, 40},
         {QString(40, u'x')}},
    };
    for (const Width width : {Width::Narrow, Width::Wide}) {
        for (const Case& c : cases) {
            QTest::addRow("%s, %s", width == Width::Narrow ? "narrow" : "wide", c.name)
                << c.lines << c.kept << c.expected << width;
        }
    }
}

// Kept lines move down over the ones looked at before; what they say and
// where each one ends must come out right, and new lines are not possible
// afterwards, so the store's size is what is kept.
void TestListFileLines::sieve()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<qsizetype>, kept);
    QFETCH(QStringList, expected);
    QFETCH(Width, width);
    ListFileLines store = storeOf(lines, width, 5);
    qsizetype i = 0;
    store.sieve([&](QStringView) { return kept.at(i++); });
    QCOMPARE(i, lines.size());
    QCOMPARE(store.size(), expected.size());
    QCOMPARE(linesOf(store), expected);
    // A second pass over what was kept, dropping the first line, sees the
    // lines as the first pass left them.
    if (!expected.isEmpty()) {
        bool first = true;
        store.sieve([&](QStringView line) -> qsizetype {
            const bool drop = std::exchange(first, false);
            return drop ? -1 : line.size();
        });
        QCOMPARE(linesOf(store), expected.mid(1));
    }
}

void TestListFileLines::sieveSeesEachLineAsWritten()
{
    const QStringList lines{"C:\\one\\", "", "C:\\two", "  ", "C:\\three\\"};
    ListFileLines store = storeOf(lines, Width::Narrow);
    QStringList seen;
    store.sieve([&](QStringView line) -> qsizetype {
        seen << line.toString();
        return line.endsWith(u'\\') ? line.size() - 1 : line.trimmed().isEmpty() ? -1 : line.size();
    });
    QCOMPARE(seen, lines);
    QCOMPARE(linesOf(store), (QStringList{"C:\\one", "C:\\two", "C:\\three"}));
}

QTEST_GUILESS_MAIN(TestListFileLines)
#include "tst_list_file_lines.moc"
