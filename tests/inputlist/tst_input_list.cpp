/*
 * Exercises TestedList as a flat list model. Entries are reached by 1-based position through
 * entry, remove and setEntry, while the Qt model side (index, data, rowCount and the row signals)
 * uses 0-based rows, so a change at position p is announced for row p - 1. QSignalSpy objects
 * attached before each change record rowsInserted, rowsRemoved, dataChanged and modelReset, and
 * the tests check their first and last row arguments. Each test builds its own list, and the
 * data-driven ones take their rows from the matching _data function.
 */
#include "support/tested_list.h"

#include <QSignalSpy>
#include <QTest>

class TestInputList : public QObject {
    Q_OBJECT
private slots:
    void appendKeepsOrderAndDuplicates();
    void listContains_data();
    void listContains();
    void removeMovesTheRestUp();
    void removeOutOfRangeChangesNothing_data();
    void removeOutOfRangeChangesNothing();
    void clearEmptiesAndResets();
    void setEntryChangesOneRow();
    void modelFacesTheView();
    void millionEntryBatchAppend();
    void appendTakenOverIntoEmptyList();
};

void TestInputList::appendKeepsOrderAndDuplicates()
{
    TestedList list;
    // A fresh list starts empty, so the four single appends below land on positions 1 to 4.
    QCOMPARE(list.count(), 0);
    // The spy is attached before the first append so every insertion is counted; each append call
    // gives one signal, whatever its number of entries.
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    list.append(QStringLiteral("C:\\a.txt"));
    list.append(QStringLiteral(" C:\\B.txt "));
    list.append(QStringLiteral("C:\\a.txt"));
    // An empty QString is stored like any other entry and counts toward the four.
    list.append(QString());
    QCOMPARE(list.count(), 4);
    QCOMPARE(list.entry(1), QStringLiteral("C:\\a.txt"));
    // Stored as handed over: no trimming, no case folding.
    QCOMPARE(list.entry(2), QStringLiteral(" C:\\B.txt "));
    QCOMPARE(list.entry(3), QStringLiteral("C:\\a.txt"));
    QCOMPARE(list.entry(4), QString());
    QCOMPARE(inserted.count(), 4);
    // Arguments 1 and 2 are the first and last inserted rows: the fourth single append lands on
    // 0-based row 3, which is position 4.
    QCOMPARE(inserted.at(3).at(1).toInt(), 3);
    QCOMPARE(inserted.at(3).at(2).toInt(), 3);

    list.append(std::vector<QString>{QStringLiteral("x"), QStringLiteral("y")});
    QCOMPARE(list.count(), 6);
    QCOMPARE(list.entry(5), QStringLiteral("x"));
    QCOMPARE(list.entry(6), QStringLiteral("y"));
    // An empty batch adds nothing and emits no rowsInserted, so the spy stays at five: four single
    // appends plus the one two-entry batch.
    list.append(std::vector<QString>{});
    QCOMPARE(list.count(), 6);
    QCOMPARE(inserted.count(), 5);
}

void TestInputList::listContains_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");

    const QStringList three{QStringLiteral("C:\\one.txt"), QStringLiteral("C:\\Two.txt"),
                            QStringLiteral("C:\\three.txt")};
    // Lookup compares exactly: no trimming, no case folding and no separator normalising, and an
    // empty list finds nothing, not even an empty path.
    QTest::newRow("empty list") << QStringList() << QStringLiteral("C:\\one.txt") << false;
    QTest::newRow("empty list, empty path") << QStringList() << QString() << false;
    QTest::newRow("first") << three << QStringLiteral("C:\\one.txt") << true;
    QTest::newRow("last") << three << QStringLiteral("C:\\three.txt") << true;
    QTest::newRow("other case") << three << QStringLiteral("C:\\two.txt") << false;
    QTest::newRow("prefix only") << three << QStringLiteral("C:\\one") << false;
    QTest::newRow("longer") << three << QStringLiteral("C:\\one.txt ") << false;
    QTest::newRow("forward slash") << three << QStringLiteral("C:/one.txt") << false;
    // An empty path is found only because an empty entry is present, unlike in the empty-list row
    // above.
    QTest::newRow("empty entry") << QStringList{QStringLiteral("a"), QString()} << QString()
                                 << true;
}

void TestInputList::listContains()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, path);
    QFETCH(bool, expected);
    TestedList list;
    // Entries go in one at a time, so these rows also cover the single-string append.
    for (const QString& e : entries)
        list.append(e);
    QCOMPARE(list.ListContains(path), expected);
}

void TestInputList::removeMovesTheRestUp()
{
    TestedList list;
    list.append(
        std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    // Position 2 is the second entry, b; it leaves as row 1, and c moves up to position 2.
    list.remove(2);
    QCOMPARE(list.entries(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("c")}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    // Position 2 now holds c and goes first, then position 1 takes a, emptying the list.
    list.remove(2);
    list.remove(1);
    QCOMPARE(list.count(), 0);
}

void TestInputList::removeOutOfRangeChangesNothing_data()
{
    // Valid positions run from 1 to count; 0, a negative number and count + 1 = 3 all fall outside
    // the two-entry list.
    QTest::addColumn<int>("position");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
    QTest::newRow("past the end") << 3;
}

void TestInputList::removeOutOfRangeChangesNothing()
{
    QFETCH(int, position);
    TestedList list;
    list.append(std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")});
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    list.remove(position);
    // setEntry keeps the same range, so neither call may change an entry or emit a removal.
    list.setEntry(position, QStringLiteral("z"));
    QCOMPARE(list.entries(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(removed.count(), 0);
}

void TestInputList::clearEmptiesAndResets()
{
    TestedList list;
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    // Clearing an empty list changes nothing and emits no modelReset.
    list.clear();
    QCOMPARE(reset.count(), 0);
    list.append(std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")});
    // A persistent index on row 1 lets the test see that the reset invalidates indexes a view may
    // hold.
    QPersistentModelIndex kept(list.index(1));
    list.clear();
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(reset.count(), 1);
    QVERIFY(!kept.isValid());
    // After the clear, lookup no longer finds an old entry.
    QVERIFY(!list.ListContains(QStringLiteral("a")));
    list.append(QStringLiteral("c"));
    // Positions restart at 1 after the clear.
    QCOMPARE(list.entry(1), QStringLiteral("c"));
}

void TestInputList::setEntryChangesOneRow()
{
    TestedList list;
    list.append(
        std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    // Overwriting position 3 with a string already in the list is allowed; the duplicate is kept.
    list.setEntry(3, QStringLiteral("a"));
    QCOMPARE(list.entries(),
             (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
    QCOMPARE(changed.count(), 1);
    // dataChanged covers exactly one row: top-left and bottom-right are both 0-based row 2, which
    // is position 3.
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 2);
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 2);
    QCOMPARE(list.data(list.index(2)).toString(), QStringLiteral("a"));
}

void TestInputList::modelFacesTheView()
{
    TestedList list;
    list.append(QStringLiteral("C:\\a.txt"));
    // Only the horizontal header has text; the vertical one gives an invalid QVariant.
    QCOMPARE(list.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Text File(s)"));
    QVERIFY(!list.headerData(0, Qt::Vertical).isValid());
    QCOMPARE(list.data(list.index(0)).toString(), QStringLiteral("C:\\a.txt"));
    // Only the display role carries the entry. Other roles, rows past the end and children of an
    // entry give nothing, so the model stays a one-column list without children.
    QVERIFY(!list.data(list.index(0), Qt::DecorationRole).isValid());
    QVERIFY(!list.data(list.index(1)).isValid());
    QCOMPARE(list.rowCount(list.index(0)), 0);
    // Entries are neither edited in place nor dragged out.
    const Qt::ItemFlags flags = list.flags(list.index(0));
    QVERIFY(flags.testFlag(Qt::ItemIsSelectable));
    QVERIFY(!flags.testFlag(Qt::ItemIsEditable));
    QVERIFY(!flags.testFlag(Qt::ItemIsDragEnabled));
}

void TestInputList::millionEntryBatchAppend()
{
    constexpr int n = 1'000'000;
    std::vector<QString> paths;
    paths.reserve(n);
    for (int i = 0; i < n; ++i)
        paths.push_back(QStringLiteral("C:\\lists\\%1.txt").arg(i + 1));
    TestedList list;
    // One entry goes in first, so the batch starts at row 1 and not 0; the spy is attached only
    // after it.
    list.append(QStringLiteral("first"));
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    list.append(paths);
    QCOMPARE(list.count(), n + 1);
    // A million paths arrive as one insertion covering rows 1 through 1,000,000, so a view has to
    // update only once.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), n);
    QCOMPARE(list.entry(2), QStringLiteral("C:\\lists\\1.txt"));
    // Position n + 1 = 1,000,001 holds the last path, because position 1 holds first.
    QCOMPARE(list.entry(n + 1), QStringLiteral("C:\\lists\\1000000.txt"));
    QVERIFY(list.ListContains(QStringLiteral("C:\\lists\\1000000.txt")));
    QVERIFY(!list.ListContains(QStringLiteral("C:\\lists\\1000001.txt")));
}

// Strings handed over to an empty list become its entries, announced as
// one insertion; the next batch goes after them.
void TestInputList::appendTakenOverIntoEmptyList()
{
    TestedList list;
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    std::vector<QString> first{QStringLiteral("a"), QStringLiteral("b")};
    // The vector is moved in, so first is not read again.
    list.append(std::move(first));
    std::vector<QString> second{QStringLiteral("c")};
    list.append(std::move(second));
    QCOMPARE(list.entries(),
             (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(inserted.count(), 2);
    // First batch: rows 0 to 1; the second batch goes after them, at row 2 only.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 1);
    QCOMPARE(inserted.at(1).at(1).toInt(), 2);
    QCOMPARE(inserted.at(1).at(2).toInt(), 2);
}

// The model needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestInputList)
#include "tst_input_list.moc"
