// SPDX-License-Identifier: GPL-3.0-or-later
// The folder, file and drive lists over the real file system: order, patterns, failures.
#include "DriveList.h"
#include "DiskFileList.h"
#include "FilePattern.h"
#include "FolderCache.h"
#include "DiskFolderList.h"
#include "FolderReader.h"
#include "MountTable.h"
#include "NameList.h"
#include "NaturalOrder.h"
#include "ReferenceRules.h"
#include "TestUtil.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#if defined(Q_OS_LINUX)
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#endif
#endif

// Checks folder, file and drive lists, and the name handling beneath them, against rules written
// out separately or against a scratch folder the test makes and alters. Qt Test calls the private
// slots one by one; a slot whose name ends in _data fills a table, and its partner runs once for
// each row, taking the columns with QFETCH. The ordering and decoding tests work on names in
// memory. The disk tests build a FolderCache first and hand it to the lists, so that both lists
// draw on one set of readings and diskReads() tells whether the disk was asked again. Tests that
// need Linux, POSIX or links skip themselves elsewhere.
class TestLists : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void orderIsTotal();
    void sortAgreesWithThePairwiseRule_data();
    void sortAgreesWithThePairwiseRule();
    void asciiOrderIsTheGeneralOrder_data();
    void asciiOrderIsTheGeneralOrder();
    void bytesOrderIsTheShownOrder_data();
    void bytesOrderIsTheShownOrder();
    void decode_data();
    void decode();
    void decodeFollowsTheUtf8Rule();
    void pattern_data();
    void pattern();

    void normalizedPaths_data();
    void normalizedPaths();
    void folderListShowsSubfolders();
    void folderListRefusesWhatCannotBeOpened_data();
    void folderListRefusesWhatCannotBeOpened();
    void folderListAtRoot();
    void fileListHoldsFilesOnly();
    void fileListPatternAndRefresh();
    void linksAreMarked();
    void oneReadServesBothLists();
    void unchangedFoldersAreNotReadAgain();
    void mountTableTakesTheLastMount_data();
    void mountTableTakesTheLastMount();
    void listsFollowTheDisk();
    void listsFollowAnUndecodableFolder();
    void listsFollowAFolderMadeAgain();
    void factsPastTheLongestPath();
    void currentFolderKeepsItsBytes();
    void restoredTimesHideNoChange_data();
    void restoredTimesHideNoChange();
    void awkwardNames();
    void folderNamesKeepEveryCharacter();
    void drives();
#if defined(Q_OS_UNIX)
    // These rows are written in dirent entry types and stat modes, so the pair exists only where
    // the Unix headers included above define them.
    void entryKinds_data();
    void entryKinds();
#endif
};

// Each row gives two names in their right order, first before second. A new row must hold under
// Reference::compare as well, because the test checks that before it tries the sort.
void TestLists::order_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("numbers by value") << "Track 2" << "Track 10";
    QTest::newRow("case-insensitive") << "b.txt" << "B2.txt";
    QTest::newRow("letters before case") << "a.txt" << "B.txt";
    QTest::newRow("tie: upper first by code unit") << "A1" << "a1";
    // Both runs have the value 7, so the length of the run decides: one digit goes before two.
    QTest::newRow("shorter run first at equal value") << "7" << "07";
    QTest::newRow("prefix first") << "abc" << "abcd";
    QTest::newRow("dot before letters") << "a.b" << "ab";
    // The first number has 20 digits and the second 21, and both are above what 64 bits hold
    // (about 1.8e19). A comparison that turned the runs into machine integers would overflow here;
    // one that counts digits first does not.
    QTest::newRow("big numbers") << "x99999999999999999999" << "x100000000000000000000";
    QTest::newRow("digit before letter") << "1a" << "a1";
    // Each of these orders only holds when the characters are lowered as the rule says.
    QTest::newRow("non-ascii lowered") << QStringLiteral("äb") << QStringLiteral("Äc");
    // The capital lowers to a plain i, so the names compare as "ia" and "ib". Were it lowered to i
    // with a combining dot, U+0307 would meet the b, which is smaller, and the row would turn
    // round.
    QTest::newRow("dotted capital I lowers to i") << QStringLiteral("İa") << QStringLiteral("ib");
    // U+10400 lowers to U+10428, which makes the first characters equal and leaves a against b.
    // Without lowering, U+10428 would come after U+10400 and the second name would go first.
    QTest::newRow("supplementary letters lowered") << QStringLiteral("𐐨a") << QStringLiteral("𐐀b");
    // U+FF41 is below U+1F600 as a code point, but the latter is stored as the units D83D DE00,
    // and D83D is below FF41. Comparing UTF-16 units would therefore reverse this row.
    QTest::newRow("supplementary after the BMP") << QStringLiteral("ａ") << QStringLiteral("😀");
}

void TestLists::order()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(Reference::compare(first, second) < 0); // the row itself follows the rule
    // Both input orders are tried, since a sort that left its input alone would pass with one of
    // them.
    for (QStringList names : {QStringList{first, second}, QStringList{second, first}}) {
        NaturalOrder::sort(names);
        QCOMPARE(names, QStringList({first, second}));
    }
}

void TestLists::orderIsTotal()
{
    // Several of these names tie until the last rule: "File9" and "file9" differ by case alone,
    // "7" and "07" by a leading zero. The expected list has one place for each, whatever the input
    // order. "file 1" precedes "file01" because a space is below a digit.
    QStringList names{"file10", "File9", "file9", "a", "A", "07", "7", "file 1", "file01", "b2", "B1"};
    NaturalOrder::sort(names);
    const QStringList expected{"7", "07", "A", "a", "B1", "b2", "file 1", "file01", "File9", "file9", "file10"};
    QCOMPARE(names, expected);
}

void TestLists::sortAgreesWithThePairwiseRule_data()
{
    QTest::addColumn<int>("range"); // 0 ASCII, 1 Latin-1, 2 any
    QTest::newRow("ASCII names: keys from their bytes") << 0;
    QTest::newRow("Latin-1 names: one-byte keys") << 1;
    QTest::newRow("any names: wide keys") << 2;
}

// Sorts random names that share long heads, mix cases, digit runs and planes through the
// lists' own sort, and checks the result against the rule applied pair by pair.
void TestLists::sortAgreesWithThePairwiseRule()
{
    QFETCH(int, range);
    const bool wide = range == 2;
    // The digit pieces are chosen to run together and to tie: "0" followed by "7" makes the same
    // text as "07", and "00" followed by "7" has the same value. The 30-digit piece gives runs
    // beyond 64 bits.
    QStringList pieces{"a", "A", "b", "B", "z", " ", ".", "-", "_", "0", "00", "1", "7", "07", "9", "10",
                       "123456789012345678901234567890"};
    if (range > 0)
        pieces += {QStringLiteral("ä"), QStringLiteral("Ä"), QStringLiteral("é"), QStringLiteral("ÿ"), QStringLiteral("ß")};
    if (wide)
        pieces += {QStringLiteral("İ"), QStringLiteral("i"), QStringLiteral("Ÿ"), QStringLiteral("𐐀"),
                   QStringLiteral("𐐨"), QStringLiteral("😀"), QStringLiteral("ａ"), QStringLiteral("Ａ"),
                   QStringLiteral("Ω"), QStringLiteral("ω"), QStringLiteral("\uFFFD"), QStringLiteral("\uFEFF")};
    // The head is 33 bytes long, so two names that both begin with it differ only after their
    // first sixteen bytes, and a sort that looked at a short prefix alone could not tell them
    // apart.
    const QString head = QStringLiteral("a head longer than sixteen bytes ");
    // The seed depends only on the row (1, 2 or 3), so a failing round comes up again with the
    // same names on the next run.
    QRandomGenerator random(quint32(range + 1));
    // 200 rounds of 30 names keep each sort small while trying many mixtures; the generator runs
    // on from round to round, so the rounds differ.
    for (int round = 0; round < 200; ++round) {
        QStringList names;
        NameList list;
        for (int n = 0; n < 30; ++n) {
            QString name = random.bounded(2) ? head : QString();
            for (int k = 0, parts = 1 + random.bounded(6); k < parts; ++k)
                name += pieces[random.bounded(int(pieces.size()))];
            names.append(name);
            // The list takes the name as bytes while names keeps the text. Both receive the same
            // names in the same order, and each is then sorted in its own way.
            list.append(NameList::encode(name));
        }
        list.sort();
        QStringList sorted;
        for (qsizetype i = 0; i < list.size(); ++i)
            sorted.append(list.at(i));
        // std::sort may swap equal elements, which does no harm here: the comparison below is of
        // texts, and two equal names cannot be told apart in it.
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return Reference::compare(a, b) < 0; });
        QCOMPARE(sorted, names);
    }
}

void TestLists::asciiOrderIsTheGeneralOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QStringList single, pairs;
    // The loops run from the space to the tilde, 95 characters, which gives 95 single names and 95
    // x 95 = 9025 pairs. Stopping below 0x7F also keeps the counter within a signed char.
    for (char c = 0x20; c < 0x7F; ++c) {
        single.append(QString(QChar(c)));
        for (char d = 0x20; d < 0x7F; ++d)
            pairs.append(QString(QChar(c)) + QChar(d));
    }
    QTest::newRow("every printable character") << single;
    QTest::newRow("every pair of them") << pairs;
    // Each of them amid a long run of letters, at either side of an eight-byte step, and past
    // the head of the key.
    QStringList amid;
    // There are 19 letters, so position 18 is the last one. Positions 7 and 8 lie on either side
    // of the first eight-byte step, 15 and 16 on either side of the second.
    const QString letters = QStringLiteral("aBcDeFgHiJkLmNoPqRs");
    for (char c = 0x20; c < 0x7F; ++c) {
        // QString::replace changes its object, hence the fresh copy each time. Putting a letter
        // where it already stands gives the unchanged text, for example 'a' at 0 and 'D' at 3, so
        // equal names occur in this row, and the two sorts must place even those alike.
        for (const qsizetype at : {0, 3, 7, 8, 15, 16, 18})
            amid.append(QString(letters).replace(at, 1, QChar(c)));
    }
    // Inserting, unlike replacing, shifts the letters behind. "100" put in at 7 covers bytes 7 to
    // 9 and so spans the eight-byte step, while at 8 it begins right on it.
    for (const char *number : {"0", "9", "09", "10", "99", "100"}) {
        for (const qsizetype at : {0, 3, 7, 8, 15, 16, 18})
            amid.append(QString(letters).insert(at, QLatin1String(number)));
    }
    QTest::newRow("every printable character amid letters") << amid;
    // These names tie or nearly tie in different ways: by case alone ("zoo", "Zoo"), by zeros
    // ("0", "00" and "7", "007"), by punctuation on either side of the letters, by the last
    // character after a long head, and by the last digit of a 23-digit number.
    QTest::newRow("mixed names") << QStringList{"Zeta.Txt", "Alpha.Txt", "zoo", "Zoo", "ZZ top", "a Z 9", "A z 10",
                                                "file10", "File9", "file 9", "file09", "0", "00", "007", "7",
                                                "~tilde", "_under", "[bracket]", "@at", "`tick", "{brace}",
                                                "a head longer than sixteen bytes Z", "a head longer than sixteen bytes a",
                                                "12345678901234567890123", "12345678901234567890124"};
}

// The bytes of ASCII names sort by a path of their own: it gives the order of the text, and
// both follow the rule.
void TestLists::asciiOrderIsTheGeneralOrder()
{
    QFETCH(QStringList, names);
    // The byte arrays must outlive the sort below, because the function passed to orderAscii
    // returns views into them and not copies.
    QList<QByteArray> bytes;
    for (const QString &name : names)
        bytes.append(name.toLatin1());
    const QList<qsizetype> fast = NaturalOrder::orderAscii(bytes.size(), [&](qsizetype i) { return QByteArrayView(bytes[i]); });
    const QList<qsizetype> general = NaturalOrder::order(names.size(), [&](qsizetype i) { return names[i]; });
    // What is compared here is indexes into names, not the names themselves, so the two sorts must
    // agree on the place of every entry, equal names included.
    QCOMPARE(fast, general);
    QStringList sorted;
    for (qsizetype i : general)
        sorted.append(names[i]);
    // This sorts names in place, so it has to come after the loop above, which still looks names
    // up by their original indexes.
    Reference::sort(names);
    QCOMPARE(sorted, names);
}

namespace {

// The UTF-8 of a code point, written out (QString::fromUcs4 would drop U+FEFF as a byte-order
// mark).
void appendUtf8(QByteArray &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
        return;
    }
    // This is the number of continuation bytes. Zero has already been dealt with by the early
    // return, so Lead[0] is a mere filler that lets the count serve as the index.
    const int more = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    static constexpr unsigned char Lead[] = {0, 0xC0, 0xE0, 0xF0};
    // The lead byte takes the bits left above the continuation bytes, six for each of them. For
    // U+20AC two follow: 0x20AC >> 12 is 2, which gives E2; then the next six bits, 0x02, give 82,
    // and the last six, 0x2C, give AC.
    out += char(Lead[more] | (code >> (6 * more)));
    for (int k = more - 1; k >= 0; --k)
        out += char(0x80 | ((code >> (6 * k)) & 0x3F));
}

QByteArray utf8(char32_t code)
{
    QByteArray out;
    appendUtf8(out, code);
    return out;
}

// Every code point but the surrogates, `before` and `after` around each, `perName` to a
// name, in `rows` names lists that each take every rows-th block of 64 (so that each spans
// every plane, and most letters meet their other case).
QList<QList<QByteArray>> everyCodePoint(const QByteArray &before, const QByteArray &after, int perName, int rows)
{
    // The three lists run side by side, one slot per row: the finished names, the name being
    // filled, and how many code points that name holds so far.
    QList<QList<QByteArray>> lists(rows);
    QList<QByteArray> names(rows);
    QList<int> held(rows);
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        // Blocks of 64 are dealt out in turn. With 4 rows, U+0000 to U+003F go to row 0 and U+0040
        // to U+007F to row 1, so 'A' (0x41) and 'a' (0x61) land in the same row and must be
        // ordered against each other.
        const int row = int((code >> 6) % char32_t(rows));
        names[row] += before;
        appendUtf8(names[row], code);
        names[row] += after;
        // The count is of code points and not of bytes, since one code point takes one to four
        // bytes. The name and its count are reset together, or the next name would be cut at the
        // wrong place.
        if (++held[row] == perName) {
            lists[row].append(names[row]);
            names[row].clear();
            held[row] = 0;
        }
    }
    // A last name with fewer than perName code points is kept too, so that no code point drops out
    // when perName does not divide a row's share.
    for (int row = 0; row < rows; ++row) {
        if (!names[row].isEmpty())
            lists[row].append(names[row]);
    }
    return lists;
}

// The order the lists gave names before they sorted them as bytes: decoded as shown, sorted
// as text, then the names shown alike by their bytes.
QList<qsizetype> orderAsShownText(const QList<QByteArray> &names)
{
    QStringList shown;
    for (const QByteArray &name : names)
        shown.append(NameList::decodeShown(name));
    QList<qsizetype> order = NaturalOrder::order(shown.size(), [&](qsizetype i) { return shown[i]; });
    // Names with the same shown text stand side by side after the sort, so one pass finds each
    // group from k up to end. The bytes "\x80" and "\xff", for example, both show as one U+FFFD;
    // the group is then put in byte order, 80 before ff.
    for (qsizetype k = 0; k < order.size();) {
        qsizetype end = k + 1;
        while (end < order.size() && shown[order[end]] == shown[order[k]])
            ++end;
        std::sort(order.begin() + k, order.begin() + end, [&](qsizetype a, qsizetype b) { return names[a] < names[b]; });
        // The next group begins where this one ended. As end is at least k + 1, the loop moves on
        // even when a name stands alone.
        k = end;
    }
    return order;
}

} // namespace

void TestLists::bytesOrderIsTheShownOrder_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    // One code point to a name and nothing around it. The 1,112,064 code points that are not
    // surrogates split evenly into 278,016 names a row, which keeps each sort to a manageable
    // size.
    const QList<QList<QByteArray>> alone = everyCodePoint({}, {}, 1, 4);
    for (qsizetype row = 0; row < alone.size(); ++row)
        QTest::addRow("every code point on its own, %d of 4", int(row + 1)) << alone[row];
    // Packed, each name's first code point orders it; those that lower alike go on to the next.
    const QList<QList<QByteArray>> amid = everyCodePoint("a", "7", 16, 2);
    for (qsizetype row = 0; row < amid.size(); ++row)
        QTest::addRow("every code point between letters and digits, %d of 2", int(row + 1)) << amid[row];
    // Digits before the code point show what ends a run: a digit from the ASCII range carries the
    // number on, whereas another character closes it after "07".
    const QList<QList<QByteArray>> afterDigits = everyCodePoint("07", "b", 16, 2);
    for (qsizetype row = 0; row < afterDigits.size(); ++row)
        QTest::addRow("every code point after digits, %d of 2", int(row + 1)) << afterDigits[row];

    // Each byte that begins no valid sequence is U+FFFD as shown: names shown alike follow
    // their bytes, after the names they tie with by key but not by code point.
    QList<QByteArray> undecodable;
    // The same tails complete a character after some first bytes and not after others. C3 followed
    // by 80 is the letter U+00C0, while 80 followed by 80 is two stray bytes; F0 takes 90 80 80 to
    // make U+10000, but 8F BF BF after it would be overlong. Valid and invalid names are thus
    // mixed in one sort.
    for (int first = 0x80; first <= 0xFF; ++first) {
        const QByteArray b(1, char(first));
        undecodable << b << "a" + b << "a" + b + "b" << "A" + b + "b" << "a" + b + "9" << b + b << b + "\x80" << b + "\x80\x80"
                    << b + "\xbf\xbf\xbf" << b + "\xa0\x80" << b + "\x90\x80\x80" << b + "\x8f\xbf\xbf";
    }
    // Some literals are split in two because a hex escape runs on over all hex digits that follow:
    // "\xbd" directly before a b in one literal would be read as a single, longer escape. Keep the
    // split when adding names that go on with a digit or a letter from a to f.
    undecodable << "a\xef\xbf\xbd" "b" << "a\xef\xbf\xbd" << "\xef\xbf\xbd" << "\xef\xbf\xbd\xef\xbf\xbd" << "\xef\xbf\xbe"
                << "\xef\xbf\xbc" << "\xf4\x8f\xbf\xbf"
                << "\xc0\x80" << "\xc1\xbf" << "\xe0\x80\x80" << "\xe0\x9f\xbf" << "\xf0\x80\x80\x80" << "\xf0\x8f\xbf\xbf"
                << "\xed\xa0\x80" << "\xed\xbf\xbf" << "\xed\xa0\x80\xed\xb0\x80" << "\xed\x9f\xbf" << "\xee\x80\x80"
                << "\xf4\x90\x80\x80" << "\xf5\x80\x80\x80" << "\xf7\xbf\xbf\xbf" << "\xf8\x88\x80\x80\x80"
                << "cut \xe2\x82" << "cut \xe2\x82\xac" << "cut \xe2" << "cut \xf0\x9f\x98" << "cut \xf0\x9f\x98\x80"
                << "12\xe9" "3" << "12\xe9" "03" << "\xe9" "12" << "\xe9" "012" << "\xc3\xa9\xe9\xc3\xa9";
    // The same name can be made twice: for the first byte 80, both b + b and b followed by 80 give
    // 80 80, and F4 8F BF BF is also listed by hand. Sorting comes first because std::unique drops
    // only equal neighbours.
    std::sort(undecodable.begin(), undecodable.end());
    undecodable.erase(std::unique(undecodable.begin(), undecodable.end()), undecodable.end());
    QTest::newRow("bytes of no valid sequence") << undecodable;

    // Each ASCII character amid a long run of letters, at either side of an eight-byte step,
    // before and after characters beyond ASCII.
    QList<QByteArray> amidLetters;
    const QByteArray letters = "aBcDeFgHiJkLmNoPqRs";
    for (char c = 0x20; c < 0x7F; ++c) {
        for (const qsizetype at : {0, 3, 7, 8, 15, 16, 18}) {
            const QByteArray name = QByteArray(letters).replace(at, 1, QByteArray(1, c));
            // The three forms put the character beyond ASCII at the end, at the start, and both at
            // the start and in the middle. In the last, E9 stands before an ASCII character and so
            // begins no valid sequence: it shows as one U+FFFD between two runs of letters.
            amidLetters << name + "\xc3\xa9" << "\xc3\x89" + name << "\xe6\x9d\xb1" + name + "\xe9" + name;
        }
    }
    for (const char *number : {"0", "9", "09", "10", "99", "100"}) {
        for (const qsizetype at : {0, 3, 7, 8, 15, 16, 18})
            amidLetters << QByteArray(letters).insert(at, number) + "\xc3\xa9";
    }
    QTest::newRow("every ASCII character amid letters") << amidLetters;

    // Longer than 255 UTF-16 units, and digit runs longer than 255 digits.
    QList<QByteArray> longNames{"a", "\xc3\xa9", "b9"};
    // The lengths lie around 255, the largest value one byte can hold. With n = 254, the x run and
    // its final letter make 255 units; with n = 255 they make 256.
    for (int n : {254, 255, 256, 300}) {
        // Characters outside the BMP take two UTF-16 units each, so n / 2 of them after the x give
        // 257 units for n = 256. The run of zeros before a 1 is long but has the value 1, so
        // length alone must not decide its place.
        longNames << QByteArray(n, 'x') + "\xc3\xa9" << "x" + utf8(0x1F600).repeated(n / 2) << "\xc3\x89" + QByteArray(n, 'e')
                  << QByteArray(n, '9') << "\xc3\xa9" + QByteArray(n, '0') + "1" << "\xc3\xa9" + QByteArray(n, '5')
                  << "\xe6\x9d\xb1" + QByteArray(n, '1') + "x";
    }
    QTest::newRow("long names, long digit runs") << longNames;

    // All below U+0100 (their keys could take a byte a unit), then with one beyond.
    QList<QByteArray> latin1{"caf\xc3\xa9", "CAF\xc3\x89", "caf\xc3\xa9 2", "caf\xc3\xa9 10", "\xc3\xbf", "\xc3\x9f", "ss",
                             "\xc2\xb5", "\xc3\x80" "1", "\xc3\xa0" "01", "\xc3\x97", "\xc3\xb7", "z", "Z", "\xc2\xa0"};
    QTest::newRow("Latin-1 letters") << latin1;
    // The additions reach back into the first set: U+0178 lowers to U+00FF, which is already
    // there, and U+0130 lowers to i, so that its name ties with "ia" but for the code points.
    latin1 << "\xc5\xb8" << "\xe6\x9d\xb1" << utf8(0x10400) << utf8(0x10428) << "\xc4\xb0" "a" << "ia";
    QTest::newRow("Latin-1 letters and beyond") << latin1;

    // Seeded random names from pieces that tie, run digits on and cross planes.
    const QList<QByteArray> pieces{"a", "A", "z", " ", ".", "0", "00", "1", "7", "07", "10", "123456789012345678901",
                                   "\xc3\xa4", "\xc3\x84", "\xc3\x9f", "\xc4\xb0", "i", "\xc5\xb8", "\xc3\xbf", "\xce\xa9", "\xcf\x89",
                                   "\xd0\x96", "\xd0\xb6", "\xe6\x9d\xb1", "\xef\xbc\xa1", "\xef\xbd\x81", "\xef\xbb\xbf",
                                   "\xef\xbf\xbd", "\xf0\x90\x90\x80", "\xf0\x90\x90\xa8", "\xf0\x9f\x98\x80", "\xe9", "\xe8",
                                   "\x80", "\xff", "\xe2\x82", "\xf0\x9f\x98", "\xed\xa0\x80", "\xc0\xaf"};
    const QByteArray head = "a head longer than sixteen bytes ";
    QRandomGenerator random(18);
    // Repeated names are left out, so the loop runs until it has 4000 different ones, however many
    // draws that takes. The fixed seed makes it the same 4000 each time.
    QSet<QByteArray> seen;
    QList<QByteArray> mixed;
    while (mixed.size() < 4000) {
        QByteArray name = random.bounded(3) == 0 ? head : QByteArray();
        for (int k = 0, parts = 1 + random.bounded(6); k < parts; ++k)
            name += pieces[random.bounded(int(pieces.size()))];
        if (!seen.contains(name)) {
            seen.insert(name);
            mixed.append(name);
        }
    }
    QTest::newRow("seeded random mixed names") << mixed;
}

// The lists sort names that are not all ASCII from their bytes, with no text: the order is
// that of the names as shown, sorted as text, and names shown alike by their bytes.
void TestLists::bytesOrderIsTheShownOrder()
{
    QFETCH(QList<QByteArray>, names);
#if defined(Q_OS_WIN)
    for (const QByteArray &name : names) {
        if (!QByteArrayView(name).isValidUtf8())
            QSKIP("Windows names are valid UTF-8 as the lists hold them");
    }
#endif
    NameList list;
    for (const QByteArray &name : names)
        list.append(name);
    // The returned list says for each place which of the names, counted in the order they were
    // appended, now stands there.
    const QList<qsizetype> fromBytes = list.sort();
    const QList<qsizetype> fromText = orderAsShownText(names);
    QCOMPARE(fromBytes.size(), fromText.size());
    for (qsizetype k = 0; k < fromBytes.size(); ++k) {
        // The names go into the message as hex because many of them are not text, and two that
        // differ can look alike when shown. The two-argument arg() fills %2 and %3 together.
        if (fromBytes[k] != fromText[k])
            QFAIL(qPrintable(QStringLiteral("place %1: %2 against %3")
                                 .arg(k)
                                 .arg(QString::fromLatin1(names[fromBytes[k]].toHex(' ')),
                                      QString::fromLatin1(names[fromText[k]].toHex(' ')))));
    }
    // The returned order and the list itself are two results. This checks that the list was
    // rearranged in just that order and that its bytes came through the sort unaltered.
    for (qsizetype k = 0; k < list.size(); ++k)
        QCOMPARE(list.raw(k), QByteArrayView(names[fromBytes[k]]));
}

void TestLists::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // the lossless form
    QTest::newRow("ASCII") << QByteArray("plain.txt") << QStringLiteral("plain.txt");
    QTest::newRow("two, three and four bytes") << QByteArray("\xc3\xa9\xe6\x9d\xb1\xf0\x9f\x98\x80")
                                               << QStringLiteral("\u00e9\u6771") + QString::fromUcs4(U"\U0001F600", 1);
    // U+FEFF at the start of a text is often taken for a byte-order mark and dropped. In a name it
    // has to stay, or encoding the text again would give the name of a different entry.
    QTest::newRow("an initial U+FEFF is a character") << QByteArray("\xef\xbb\xbf" "a") << QStringLiteral("\ufeffa");
    QTest::newRow("U+FFFD itself") << QByteArray("\xef\xbf\xbd") << QStringLiteral("\ufffd");
    QTest::newRow("the last code point") << QByteArray("\xf4\x8f\xbf\xbf") << QString::fromUcs4(U"\U0010FFFF", 1);
#if !defined(Q_OS_WIN)
    // A byte that belongs to no character becomes the single unit 0xDC00 plus its value, so E9
    // becomes DCE9. Such bytes are 0x80 or above, which gives DC80 to DCFF: low surrogates
    // standing alone, which valid UTF-8 never decodes to, so the way back is unambiguous.
    const auto escaped = [](std::initializer_list<int> bytes) {
        QString text;
        for (int b : bytes)
            text += QChar(char16_t(0xDC00 + b));
        return text;
    };
    QTest::newRow("Latin-1") << QByteArray("caf\xe9") << QStringLiteral("caf") + escaped({0xE9});
    QTest::newRow("stray continuation") << QByteArray("\x80" "a\xbf") << escaped({0x80}) + u'a' + escaped({0xBF});
    // Each of these spells a code point with more bytes than it needs: C0 AF would be the slash,
    // E0 9F BF would be U+07FF and F0 8F BF BF would be U+FFFF. They are kept byte by byte, so no
    // slash can appear in a name this way.
    QTest::newRow("overlong") << QByteArray("\xc0\xaf\xe0\x9f\xbf\xf0\x8f\xbf\xbf")
                              << escaped({0xC0, 0xAF, 0xE0, 0x9F, 0xBF, 0xF0, 0x8F, 0xBF, 0xBF});
    // These bytes would spell U+D800 and U+DFFF. Decoding them to those units would mix them up
    // with the units that stand for kept bytes, so they are taken as six single bytes.
    QTest::newRow("encoded surrogates") << QByteArray("\xed\xa0\x80\xed\xbf\xbf") << escaped({0xED, 0xA0, 0x80, 0xED, 0xBF, 0xBF});
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80\xf8") << escaped({0xF4, 0x90, 0x80, 0x80, 0xF8});
    // The cut sequence E2 82 must not swallow the start of what follows: C3 A9 is still read as
    // its own character. The second cut sequence ends with the name, where there is nothing left
    // to read.
    QTest::newRow("cut short, then a character") << QByteArray("\xe2\x82\xc3\xa9\xf0\x9f\x98")
                                                 << escaped({0xE2, 0x82}) + QStringLiteral("\u00e9") + escaped({0xF0, 0x9F, 0x98});
    // The kept byte becomes a low surrogate right after a complete pair, D83D DE00 DCE9. Encoding
    // has to take the first two units as one character and the third as a byte.
    QTest::newRow("after a pair") << QByteArray("\xf0\x9f\x98\x80\xe9") << QString::fromUcs4(U"\U0001F600", 1) + escaped({0xE9});
#endif
}

// Names in the lossless form give their bytes back, and show U+FFFD for each byte kept.
void TestLists::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(NameList::decode(bytes), text);
    QCOMPARE(NameList::encode(text), bytes);
    QString shown = text;
    // The loop looks at single units and not at pairs. That suits the rows above, whose pairs are
    // D83D DE00 and DBFF DFFF; a row with a character whose low half lies from DC80 to DCFF would
    // have that half replaced as well, and would need a loop that steps over pairs.
    for (QChar &c : shown) {
        if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
            c = QChar::ReplacementCharacter;
    }
    QCOMPARE(NameList::decodeShown(bytes), shown);
}

#if !defined(Q_OS_WIN)
namespace {

// The well-formed UTF-8 sequences written out as ranges of bytes, first byte first: the
// length of the one that begins at `at`, or 0.
int wellFormedLength(const QByteArray &bytes, qsizetype at)
{
    struct Form
    {
        int ranges[4][2];
        int length;
    };
    // The second byte's range carries the special cases. After E0 it starts at A0 and after F0 at
    // 90, which rules out overlong forms; after ED it ends at 9F, which rules out surrogates;
    // after F4 it ends at 8F, which stops at U+10FFFF. C0, C1 and F5 to FF begin no form at all.
    static const Form forms[] = {
        {{{0x00, 0x7F}}, 1},
        {{{0xC2, 0xDF}, {0x80, 0xBF}}, 2},
        {{{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}, 3},
        {{{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}, 3},
        {{{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}, 3},
        {{{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}, 3},
        {{{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
        {{{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
        {{{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
    };
    for (const Form &form : forms) {
        // The length is checked before any byte is read, and the loop condition tests fits first,
        // so nothing past the end is touched. A sequence cut off by the end of the name therefore
        // fits no form.
        bool fits = at + form.length <= bytes.size();
        for (int k = 0; fits && k < form.length; ++k) {
            // char may be signed, in which case E9 would be negative and fall outside each range;
            // the cast gives its value from 0 to 255.
            const int b = static_cast<unsigned char>(bytes[at + k]);
            fits = b >= form.ranges[k][0] && b <= form.ranges[k][1];
        }
        // The ranges for the first byte do not overlap, so at most one form can fit and the order
        // of the table does not matter.
        if (fits)
            return form.length;
    }
    return 0;
}

} // namespace
#endif

// Every name of one or two bytes, and every first byte followed by up to three bytes from
// either side of each boundary: each well-formed sequence is its character, every other byte
// is kept as itself.
void TestLists::decodeFollowsTheUtf8Rule()
{
#if defined(Q_OS_WIN)
    QSKIP("Windows names are valid UTF-8 as the lists hold them");
#else
    // These are 256 names of one byte and 65,536 of two. Zero and the slash are among them, which
    // no file could carry, but decoding is tested here without a disk.
    QList<QByteArray> names;
    for (int a = 0; a < 256; ++a) {
        names.append(QByteArray(1, char(a)));
        for (int b = 0; b < 256; ++b)
            names.append(QByteArray(1, char(a)) + char(b));
    }
    // The explicit length of 10 is needed because the first byte is zero: taken as a C string, the
    // literal would end before it began and the loops below would run over nothing.
    const QByteArray edges("\x00\x7f\x80\x8f\x90\x9f\xa0\xbf\xc0\xff", 10);
    // Bytes below C0 begin no sequence longer than one byte, so the longer names start at C0. With
    // ten edge bytes in each further place, every boundary in the table of forms is met from both
    // sides.
    for (int a = 0xC0; a < 256; ++a) {
        for (char b : edges) {
            for (char c : edges) {
                for (char d : edges) {
                    names.append(QByteArray(1, char(a)) + b + c);
                    names.append(QByteArray(1, char(a)) + b + c + d);
                }
            }
        }
    }
    for (const QByteArray &name : names) {
        QString expected;
        for (qsizetype at = 0; at < name.size();) {
            // For C3 80 7F the first step finds a length of 2 and adds U+00C0, the next finds 1
            // and adds U+007F. For F0 8F nothing fits at F0, so just that one byte is kept as DCF0
            // and the search starts anew at 8F, which is kept as DC8F.
            if (const int length = wellFormedLength(name, at)) {
                expected += QString::fromUtf8(name.mid(at, length));
                at += length;
            } else {
                expected += QChar(char16_t(0xDC00 + static_cast<unsigned char>(name[at++])));
            }
        }
        const QString text = NameList::decode(name);
        if (text != expected)
            QFAIL(qPrintable(QStringLiteral("%1 decoded wrongly").arg(QString::fromLatin1(name.toHex(' ')))));
        QCOMPARE(NameList::encode(text), name);
    }
#endif
}

// A pattern is one or more parts parted by semicolons, and a name needs to match one of them. The
// rows state the rules for the whole name: blanks around a part are ignored, case does not count,
// and the star and the question mark are the wildcards, while brackets stand for themselves.
void TestLists::pattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    // Here "*.*" means every file, as users of such patterns expect, and not just names with a dot
    // in them.
    QTest::newRow("star dot star, no dot") << "*.*" << "README" << true;
    QTest::newRow("star dot star, dot") << "*.*" << "a.b" << true;
    QTest::newRow("empty matches all") << "" << "x" << true;
    QTest::newRow("spaces only matches all") << "   " << "x" << true;
    QTest::newRow("extension") << "*.mp3" << "song.mp3" << true;
    QTest::newRow("extension, other case") << "*.mp3" << "SONG.MP3" << true;
    QTest::newRow("extension, no match") << "*.mp3" << "song.mp3.txt" << false;
    QTest::newRow("whole name") << "*.mp3" << "mp3" << false;
    QTest::newRow("question mark") << "a?c" << "abc" << true;
    QTest::newRow("question mark needs a char") << "a?c" << "ac" << false;
    QTest::newRow("several parts") << "*.mp3;*.wav" << "x.WAV" << true;
    QTest::newRow("several parts, spaces") << " *.mp3 ; *.wav " << "x.wav" << true;
    QTest::newRow("several parts, none") << "*.mp3;*.wav" << "x.ogg" << false;
    QTest::newRow("literal") << "notes.txt" << "Notes.TXT" << true;
    QTest::newRow("stars everywhere") << "*a*b*c*" << "xxaxxbxxcxx" << true;
    // The star first taken as nothing leads to a dead end: a matches, then b meets the second a.
    // Only when the star takes one character do the remaining "ab" match, so the matcher has to
    // come back to the star.
    QTest::newRow("stars, backtracking") << "*ab" << "aab" << true;
    QTest::newRow("trailing star meets nothing") << "abc*" << "abc" << true;
    QTest::newRow("brackets are literal") << "[a].txt" << "[a].txt" << true;
    QTest::newRow("brackets are not classes") << "[a].txt" << "a.txt" << false;
    QTest::newRow("non-ascii case, name folded") << QStringLiteral("*.äb") << QStringLiteral("x.ÄB") << true;
    QTest::newRow("non-ascii case, pattern folded") << QStringLiteral("*.ÄB") << QStringLiteral("x.äb") << true;
    QTest::newRow("supplementary literal") << QStringLiteral("𐐀x.txt") << QStringLiteral("𐐀x.txt") << true;
    QTest::newRow("supplementary, other case") << QStringLiteral("𐐀*") << QStringLiteral("𐐨x.txt") << true;
    // The character is two UTF-16 units but one character to the user, so one question mark covers
    // it, and two, as in the next row, ask for one character too many.
    QTest::newRow("question mark, surrogate pair") << "?.txt" << QStringLiteral("😀.txt") << true;
    QTest::newRow("question mark, one pair only") << "??.txt" << QStringLiteral("😀.txt") << false;
    QTest::newRow("star before a pair") << "*x" << QStringLiteral("😀x") << true;

}

void TestLists::pattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(FilePattern(pattern).matches(name), matches);
}

void TestLists::normalizedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
#if defined(Q_OS_WIN)
    // The first two characters of the current path, such as "c:", are the drive that a path
    // without one is taken to be on, so the row holds on whichever drive the tests run.
    const QString drive = TestUtil::native(QDir::currentPath()).left(2);
    QTest::newRow("root") << "c:\\" << "c:\\";
    QTest::newRow("root, upper case") << "C:/" << "c:\\";
    QTest::newRow("plain") << "c:\\windows\\System32" << "c:\\windows\\System32";
    QTest::newRow("forward slashes") << "C:/windows/System32" << "c:\\windows\\System32";
    QTest::newRow("trailing separator") << "c:\\windows\\" << "c:\\windows";
    QTest::newRow("double separator") << "c:\\windows\\\\fonts" << "c:\\windows\\fonts";
    QTest::newRow("dot") << "c:\\windows\\.\\fonts" << "c:\\windows\\fonts";
    QTest::newRow("dot dot") << "c:\\windows\\fonts\\.." << "c:\\windows";
    QTest::newRow("dot dot at root") << "c:\\.." << "c:\\";
    QTest::newRow("no drive: the current one") << "\\windows" << drive + "\\windows";
#else
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("plain") << "/usr/share" << "/usr/share";
    QTest::newRow("trailing separator") << "/usr/share/" << "/usr/share";
    QTest::newRow("double separator") << "/usr//share" << "/usr/share";
    QTest::newRow("dot") << "/usr/./share" << "/usr/share";
    QTest::newRow("dot dot") << "/usr/share/.." << "/usr";
    // There is nothing above the root, so the two dots are dropped there and the path does not
    // become empty.
    QTest::newRow("dot dot at root") << "/.." << "/";
    // Dots count only when they are the whole component. In "a..b" and ".c" they are part of the
    // name and stay.
    QTest::newRow("dots in a name") << "/a..b/.c" << "/a..b/.c";
    // Qt takes a path beginning with a colon for one of its resources; a folder may be so named.
    QTest::newRow("relative, beginning with a colon") << ":x" << QDir::currentPath() + "/:x";
    QTest::newRow("relative, a colon and a separator") << ":/x" << QDir::currentPath() + "/:/x";
#endif
    QTest::newRow("relative") << "x" << TestUtil::native(QDir::current().absoluteFilePath("x"));
}

void TestLists::normalizedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(DiskFolderList::normalized(path), expected);
}

void TestLists::folderListShowsSubfolders()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QDir root(dir.path());
    for (const char *name : {"b", "a10", "a9", ".hidden"})
        QVERIFY(root.mkdir(QString::fromUtf8(name)));
    // The file makes five entries in the folder, of which the list may show the four folders.
    QVERIFY(TestUtil::writeFile(root.filePath(QStringLiteral("file"))));

    FolderCache cache;
    DiskFolderList list(cache, nullptr);
    QSignalSpy changed(&list, &DiskFolderList::changed);
    // The path goes in with a separator at its end, and Path() is expected without it; the entries
    // below are built on that form, with a single separator between.
    QVERIFY(list.SetPath(dir.path() + u'/'));
    QCOMPARE(list.Path(), TestUtil::native(dir.path()));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.ListCount(), 4);
    const QString base = list.Path() + QDir::separator();
    QCOMPARE(list.List(0), base + ".hidden");
    // "a9" stands before "a10" because the digits compare by value; by plain characters the 1
    // would come first.
    QCOMPARE(list.List(1), base + "a9");
    QCOMPARE(list.List(2), base + "a10");
    QCOMPARE(list.List(3), base + "b");
}

void TestLists::folderListRefusesWhatCannotBeOpened_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a file") << "file";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("empty") << "";
}

void TestLists::folderListRefusesWhatCannotBeOpened()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("file"))));
    // The result is not checked because the row holds either way: where no link can be made,
    // "dangling" is simply a missing name, and that has to be refused too.
    TestUtil::makeLink(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("dangling")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    FolderCache cache;
    DiskFolderList list(cache, nullptr);
    QVERIFY(list.SetPath(dir.path()));
    // The spy is made after the first SetPath, so its count covers the refused call alone. A
    // refused path must leave no trace: the same folder, the same single subfolder and no signal,
    // with only the error text new.
    QSignalSpy changed(&list, &DiskFolderList::changed);
    QVERIFY(!list.SetPath(name.isEmpty() ? QString() : dir.filePath(name)));
    QVERIFY(!list.ErrorString().isEmpty());
    QCOMPARE(list.Path(), TestUtil::native(dir.path()));
    QCOMPARE(list.ListCount(), 1);
    QCOMPARE(changed.count(), 0);
}

void TestLists::folderListAtRoot()
{
    const QString root = TestUtil::native(QDir::rootPath());
    FolderCache cache;
    DiskFolderList list(cache, nullptr);
    QVERIFY(list.SetPath(root));
    QCOMPARE(list.Path(), root);
    QVERIFY(list.ListCount() > 0);
    QVERIFY(list.List(0).startsWith(root));
    // The root already ends with a separator, so joining a name to it in the ordinary way would
    // give "//usr" instead of "/usr".
    QVERIFY(!list.List(0).startsWith(root + QDir::separator()));
}

void TestLists::fileListHoldsFilesOnly()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QDir root(dir.path());
    // The folder bears a file's extension, so a list that judged by name instead of by kind would
    // show it.
    QVERIFY(root.mkdir(QStringLiteral("folder.txt")));
    for (const char *name : {"b.txt", ".hidden", "A.TXT"})
        QVERIFY(TestUtil::writeFile(root.filePath(QString::fromUtf8(name))));
#if defined(Q_OS_WIN)
    // Hidden and system files are listed with the others.
    QVERIFY(SetFileAttributesW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(root.filePath(QStringLiteral("A.TXT"))).utf16()),
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
#endif
    // Where the system makes links: a link to a file is a file, a link to a folder a folder.
    const bool links = TestUtil::makeLink(root.filePath(QStringLiteral("b.txt")), root.filePath(QStringLiteral("link.txt")))
        && TestUtil::makeLink(root.filePath(QStringLiteral("folder.txt")), root.filePath(QStringLiteral("dirlink")));
#if !defined(Q_OS_WIN)
    QVERIFY(links);
#endif

    FolderCache cache;
    DiskFileList files(cache, nullptr);
    QVERIFY(files.SetPath(dir.path()));
    QStringList expected{".hidden", "A.TXT", "b.txt"};
    if (links)
        expected.append("link.txt");
    QCOMPARE(files.names(), expected);
}

void TestLists::fileListPatternAndRefresh()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("one.mp3"))));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("two.wav"))));

    FolderCache cache;
    DiskFileList files(cache, nullptr);
    QVERIFY(files.SetPath(dir.path()));
    // Setting the pattern takes effect at once, with no Refresh between it and the check.
    files.SetPattern(QStringLiteral("*.mp3"));
    QCOMPARE(files.names(), QStringList{"one.mp3"});
    QCOMPARE(files.Pattern(), QStringLiteral("*.mp3"));

    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("three.mp3"))));
    // Nothing watches the disk in this test, so the new file shows only after the list is asked to
    // read again; the pattern stays in force over the refresh.
    QVERIFY(files.Refresh());
    QCOMPARE(files.names(), (QStringList{"one.mp3", "three.mp3"}));

    files.SetPattern(QStringLiteral("*.*"));
    QCOMPARE(files.ListCount(), 3);

    QVERIFY(QDir(dir.path()).removeRecursively());
    // This differs from a refused SetPath, which keeps what was shown: here the open folder itself
    // has gone, so the refresh fails and the list is left empty.
    QVERIFY(!files.Refresh());
    QCOMPARE(files.ListCount(), 0);
}

void TestLists::linksAreMarked()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QDir root(dir.path());
    QVERIFY(root.mkdir(QStringLiteral("real")));
    // The link points to the very folder that holds it, so following it leads back to the start.
    // That lets the test compare the two visits.
    if (!TestUtil::makeLink(dir.path(), root.filePath(QStringLiteral("up"))))
        QSKIP("this system makes no links to folders (Wine 8 does not)");

    FolderCache cache;
    DiskFolderList list(cache, nullptr);
    QVERIFY(list.SetPath(dir.path()));
    QCOMPARE(list.ListCount(), 2);
    QVERIFY(!list.ListIsLink(0)); // real
    QVERIFY(list.ListIsLink(1));  // up
    // The path grows by "/up" on entering the link, but the identity is the same as before. This
    // is what lets a caller see that two paths lead to one folder, which comparing paths would
    // not.
    const QByteArray top = list.Identity();
    QVERIFY(list.SetPath(list.List(1)));
    QCOMPARE(list.Identity(), top);
}

void TestLists::oneReadServesBothLists()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("x"))));
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    QVERIFY(folders.SetPath(dir.path()));
    // The second list asks for the folder the first has just opened and is given the same reading,
    // so the count stays at 1.
    QVERIFY(files.SetPath(folders.Path()));
    QCOMPARE(cache.diskReads(), 1);
    // Outside a walk, asking again reads the disk again.
    QVERIFY(files.Refresh());
    QCOMPARE(cache.diskReads(), 2);
    // In a walk, the first visit reads the disk as it is then; later ones reuse that reading.
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("y"))));
    {
        // The hold lasts until the closing brace. The first request within it still goes to the
        // disk, and so sees the new file y; after that, neither setting the same path nor
        // refreshing raises the count above 3.
        FolderCache::Hold hold(cache);
        QVERIFY(files.Refresh());
        QCOMPARE(cache.diskReads(), 3);
        QCOMPARE(files.names(), (QStringList{"x", "y"}));
        QVERIFY(folders.SetPath(folders.Path()));
        QVERIFY(files.Refresh());
        QCOMPARE(cache.diskReads(), 3);
    }
}

// A folder left alone for a while is shown to be unchanged by its time, identity and that it
// holds no links, instead of being read again; any change to its entries reads it again.
void TestLists::unchangedFoldersAreNotReadAgain()
{
#if defined(Q_OS_LINUX)
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString folder = dir.filePath(QStringLiteral("f"));
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/x")));
    // UTIME_OMIT leaves the access time as it is, and the modification time is put some minutes
    // back. Setting it moves the change time to the present, which cannot be set back by this
    // call, hence the wait that follows. Files must be made before the ageing, since a new entry
    // would move the folder's time again.
    const auto age = [](const QString &path, int minutes = 1) {
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60 * minutes, 0}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0
            && TestUtil::waitPastChangeTime(path);
    };
    QVERIFY(age(folder));
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    QVERIFY(folders.SetPath(folder));
    const FolderCache::Contents first = folders.contents();
    struct statfs fs {};
    QVERIFY(::statfs(QFile::encodeName(folder).constData(), &fs) == 0);
    const auto type = static_cast<unsigned long>(fs.f_type);
    if (type != 0xEF53 && type != 0x58465342 && type != 0x01021994 && type != 0x9123683E)
        QSKIP("the scratch folder's file system is not one known to keep exact folder times");
    QVERIFY(FolderReader::unchanged(folder, *first));
    // The refresh succeeds without a reading: the time and identity still match what was recorded,
    // so the count stays at 1 and the list keeps the contents it had.
    QVERIFY(folders.Refresh());
    QCOMPARE(cache.diskReads(), 1);
    QCOMPARE(folders.contents(), first);
    {
        // A walk's first visit would read the disk, but here too it is enough that the folder is
        // shown to be unchanged.
        FolderCache::Hold hold(cache); // a walk's first visit
        QVERIFY(folders.SetPath(folder));
        QCOMPARE(cache.diskReads(), 1);
    }
    // A new entry changes the folder's time.
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/y")));
    QVERIFY(folders.Refresh());
    QCOMPARE(cache.diskReads(), 2);
    QCOMPARE(files.names(), (QStringList{"x", "y"}));
    // Another folder in its place, with the same time.
    QVERIFY(age(folder));
    // Ageing the folder altered its times, so this refresh takes them into the record before the
    // folder is swapped. The next refresh then has an aged record to judge the replacement by.
    QVERIFY(folders.Refresh());
    QVERIFY(QDir().rename(folder, dir.filePath(QStringLiteral("old"))));
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/z")));
    struct stat old {};
    QVERIFY(::stat(QFile::encodeName(dir.filePath(QStringLiteral("old"))).constData(), &old) == 0);
    // The new folder gets the exact modification time of the one it replaces, down to the
    // nanosecond, so that time alone can no longer tell them apart. The one further reading shows
    // that something else in the record did.
    const timespec same[2] = {{0, UTIME_OMIT}, old.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), same, 0) == 0);
    const qint64 reads = cache.diskReads();
    QVERIFY(folders.Refresh());
    QCOMPARE(cache.diskReads(), reads + 1);
    QCOMPARE(files.names(), QStringList{"z"});
    // A folder holding a link is read every time: what the link is depends on its target.
    QVERIFY(TestUtil::makeLink(dir.filePath(QStringLiteral("old")), folder + QStringLiteral("/link")));
    QVERIFY(age(folder, 2));
    QVERIFY(folders.Refresh());
    QVERIFY(folders.Refresh());
    // The count is one for the swapped folder and one for each of the two refreshes just made.
    // Without the link, the second of them would have needed no reading.
    QCOMPARE(cache.diskReads(), reads + 3);
#else
    QSKIP("folder times as Linux keeps them");
#endif
}

void TestLists::mountTableTakesTheLastMount_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("ext4 over tmpfs") << QByteArray("tmpfs") << QByteArray("ext4");
    QTest::newRow("tmpfs over ext4") << QByteArray("ext4") << QByteArray("tmpfs");
    QTest::newRow("overlay over xfs") << QByteArray("xfs") << QByteArray("overlay");
}

// Two file systems mounted on one point: the later hides the earlier, and the table lists
// mounts in the order they were made. Bind mounts show one device more than once.
void TestLists::mountTableTakesTheLastMount()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    // The lines have the form of Linux's mountinfo: among their fields are the device as
    // major:minor, the root within the file system and the mount point, then optional fields, a
    // lone dash, and the type. The optional fields vary in number, as the second and third lines
    // show, so the type has to be found from the dash.
    const QByteArray text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "30 22 0:40 / /mnt/stack rw,relatime shared:5 - " + first + " a rw\n"
                            "31 30 0:41 / /mnt/stack rw - " + second + " b rw\n"
                            "32 22 8:1 /home /srv/home rw - ext4 /dev/sda1 rw\n"
                            "33 22 0:42 / /mnt/sp\\040ace\\134 rw - xfs /dev/sdc rw\n"
                            // A part of a file system bound where its own root is not shown (a chroot's view).
                            "34 22 0:50 /srv/sub /mnt/part rw - ext4 /dev/sdd rw\n"
                            "a line that is no mount\n";
    // The last line has none of these fields and must be passed over without spoiling the lines
    // before it.
    const MountTable table = MountTable::parse(text);
    const MountTable::Mount *stacked = table.at(QStringLiteral("/mnt/stack"));
    QVERIFY(stacked);
    QCOMPARE(stacked->type, second);
    QCOMPARE(table.at(QStringLiteral("/"))->type, QByteArray("ext4"));
    // Blanks and backslashes in a mount point are written as octal escapes: \040 is a space and
    // \134 a backslash, so the entry is found under its real name. The pointer is checked before
    // the next line uses it.
    QVERIFY(table.at(QStringLiteral("/mnt/sp ace\\")));
    QCOMPARE(table.at(QStringLiteral("/mnt/sp ace\\"))->type, QByteArray("xfs"));
    // A lookup wants the exact mount point. "/mnt" only lies above several of them and is no mount
    // itself, so it gives null; "/srv" is the same case.
    QVERIFY(!table.at(QStringLiteral("/mnt")));
    QVERIFY(!table.at(QStringLiteral("/srv")));
#if defined(Q_OS_LINUX)
    QCOMPARE(stacked->device, quint64(makedev(0, 41)));
    // Device 8:1 is listed at "/" and again at "/srv/home". Device 0:50 is listed once, but with
    // "/srv/sub" as its root, and this alone has to count as mounted more than once.
    QVERIFY(table.mountedMoreThanOnce(makedev(8, 1)));
    QVERIFY(!table.mountedMoreThanOnce(makedev(0, 40)));
    QVERIFY(!table.mountedMoreThanOnce(makedev(0, 41)));
    QVERIFY(table.mountedMoreThanOnce(makedev(0, 50)));
#endif
}

// Watching the disk, the lists follow it as a file manager's do: a new file shows, a folder
// that has gone gives way to the nearest one above it that is there.
void TestLists::listsFollowTheDisk()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("x"))));
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    // Watching is switched on before the folder is set. The file list follows the folder list, so
    // it needs no path of its own.
    folders.watchDisk(true);
    QVERIFY(folders.SetPath(dir.path()));
    QCOMPARE(files.names(), QStringList{"x"});
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("y"))));
    // News from the disk arrives through the event loop, so QTRY_COMPARE keeps it running until
    // the names agree or the time is up. A plain comparison would look too early.
    QTRY_COMPARE(files.names(), (QStringList{"x", "y"}));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sub/deeper"))));
    QTRY_COMPARE(folders.ListCount(), 1);
    QVERIFY(folders.SetPath(folders.List(0)));
    // The first call goes into "sub" and this one into "deeper". Removing "sub" then takes away
    // the open folder and its parent together, so the list has to climb two steps to find one that
    // exists.
    QVERIFY(folders.SetPath(folders.List(0)));
    QVERIFY(QDir(dir.filePath(QStringLiteral("sub"))).removeRecursively());
    QTRY_COMPARE(folders.Path(), TestUtil::native(dir.path()));
    QCOMPARE(folders.ListCount(), 0);
    QCOMPARE(files.names(), (QStringList{"x", "y"}));
}

// A folder whose name is not valid UTF-8 is followed as well, by its own bytes.
void TestLists::listsFollowAnUndecodableFolder()
{
#if defined(Q_OS_LINUX)
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xe9";
    const TestUtil::RemovedAtEnd removed{folder};
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    folders.watchDisk(true);
    QVERIFY(folders.SetPath(NameList::decode(folder)));
    QCOMPARE(files.ListCount(), 0);
    // If open fails it returns -1, and close(-1) fails as well, so the one check covers both
    // calls.
    QVERIFY(::close(::open((folder + "/new.txt").constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    QTRY_COMPARE(files.names(), QStringList{"new.txt"});
#else
    QSKIP("names as bytes are POSIX, watched as Linux does");
#endif
}

// The open folder removed and made again under its name: the new one is followed.
void TestLists::listsFollowAFolderMadeAgain()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString folder = dir.filePath(QStringLiteral("again"));
    QVERIFY(QDir().mkpath(folder));
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    folders.watchDisk(true);
    QVERIFY(folders.SetPath(folder));
    // No events are handled between the removal and the new folder with its file, so the list may
    // learn of all three steps at once, when the name already stands for a different folder.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/first.txt")));
    QTRY_COMPARE(files.names(), QStringList{"first.txt"});
    // The second file shows that the new folder is being watched. The first could have come from a
    // single reading made when the old folder went.
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/second.txt")));
    QTRY_COMPARE(files.names(), (QStringList{"first.txt", "second.txt"}));
    QCOMPARE(folders.Path(), TestUtil::native(folder));
}

// Rows ask each entry's size and time relative to its folder where the folder's path is too
// long for one call: in a one-folder listing, and in a walk that has let go of the folders
// halfway up its chain (it holds a bounded number open).
void TestLists::factsPastTheLongestPath()
{
#if defined(Q_OS_LINUX)
    TestUtil::DeepTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    // Each level adds "/ddd", four bytes, so 1500 levels add 6000 bytes. The checks below expect a
    // file at levels 1200 and 1500, its size equal to its level, which tells from the size alone
    // which folder was asked.
    const QByteArray bottom = TestUtil::makeChain(QFile::encodeName(dir.path()), 1500, "ddd", {1200, 1500});
    QVERIFY(!bottom.isEmpty());
    // Taking off 300 levels of four bytes leaves level 1200, 4800 bytes below the scratch folder
    // and thus already beyond PATH_MAX.
    const QByteArray middle = bottom.chopped(300 * 4);
    QVERIFY(middle.size() > PATH_MAX);

    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    QVERIFY(folders.SetPath(NameList::decode(middle)));
    QCOMPARE(files.ListCount(), 1);
    QCOMPARE(files.Facts(0).size, 1200);
    QVERIFY(folders.Facts(0).known);
    // A folder has no size to show, so it is reported as -1, though its other facts are known.
    QCOMPARE(folders.Facts(0).size, -1);

    FolderCache::Hold hold(cache);
    // The walk goes down one level at a time, from 1200 to 1500, both included: 301 folders within
    // one hold. The return to the middle afterwards asks for a folder opened 300 steps earlier.
    for (QByteArray path = middle; path.size() <= bottom.size(); path += "/ddd")
        QVERIFY(folders.SetPath(NameList::decode(path)));
    QCOMPARE(files.Facts(0).size, 1500);
    QVERIFY(folders.SetPath(NameList::decode(middle)));
    QCOMPARE(files.ListCount(), 1);
    QCOMPARE(files.Facts(0).size, 1200);
    QVERIFY(folders.Facts(0).known);
#else
    QSKIP("a chain made relative to its folders with POSIX calls");
#endif
}

// The window starts in the folder it runs in, and a relative FOLDER is taken from there: both
// keep their bytes when the name is not valid UTF-8.
void TestLists::currentFolderKeepsItsBytes()
{
#if defined(Q_OS_UNIX)
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    // The system reports the current folder with links resolved, so the expected path has to be
    // resolved too, or it would differ wherever the scratch folder is reached through a link.
    const QByteArray root = QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath());
    const TestUtil::RemovedAtEnd removed{root};
    const QByteArray folder = root + "/caf\xe9";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    QVERIFY(::mkdir((folder + "/in \xff").constData(), 0755) == 0);
    const QString before = QDir::currentPath();
    QVERIFY(::chdir(folder.constData()) == 0);
    // Objects are destroyed in reverse order, so this guard, made last, leaves the folder before
    // the earlier ones remove it. It also runs when a check fails and returns early, which keeps
    // later tests out of a folder that has gone.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    QCOMPARE(NameList::encode(DiskFolderList::currentPath()), folder);
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    QVERIFY(folders.SetPath(DiskFolderList::currentPath()));
    QCOMPARE(folders.ListCount(), 1);
    // The relative name is resolved against the current folder, and the byte FF, which occurs in
    // no valid UTF-8, has to come through that joining.
    QVERIFY(folders.SetPath(DiskFolderList::fromBytes("in \xff")));
    QCOMPARE(NameList::encode(folders.Path()), folder + "/in \xff");
    QCOMPARE(NameList::encode(folders.RealPath()), folder + "/in \xff");
    // A file stands for its folder; a file manager's URL keeps the bytes it percent-encodes.
    QVERIFY(::close(::open((folder + "/f.txt").constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    QCOMPARE(NameList::encode(DiskFolderList::folderFor(DiskFolderList::fromBytes(folder + "/f.txt"))), folder);
    QCOMPARE(NameList::encode(DiskFolderList::folderFor(DiskFolderList::fromBytes("f.txt"))), folder);
    // The slashes are exempted from encoding so that the path keeps its components. %E9 and %FF
    // stand for single bytes that are no UTF-8; decoding them as text would lose them, while %20
    // is an ordinary space.
    const QUrl url(QStringLiteral("file://") + QString::fromLatin1(root.toPercentEncoding("/")) + QStringLiteral("/caf%E9/in%20%FF"));
    QCOMPARE(NameList::encode(DiskFolderList::fromLocalUrl(url)), folder + "/in \xff");
#else
    QSKIP("names as bytes are POSIX");
#endif
}

void TestLists::restoredTimesHideNoChange_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change : {"file added", "file removed", "folder added", "folder removed", "made unreadable"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// Tools that put a folder's time back after changing it (touch -r, rsync -t, cp -p, tar x),
// and chmod, which leaves it alone, cannot hide a change: the change time moves with each.
void TestLists::restoredTimesHideNoChange()
{
#if defined(Q_OS_LINUX)
    QFETCH(QString, change);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString folder = dir.filePath(QStringLiteral("f"));
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/x")));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    const QByteArray bytes = QFile::encodeName(folder);
    const timespec aged[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
    QVERIFY(::utimensat(AT_FDCWD, bytes.constData(), aged, 0) == 0);
    // The change to come must get a change time later than the recorded one. Made within the same
    // tick of the clock, it could carry the same time and go unseen.
    QVERIFY(TestUtil::waitPastChangeTime(folder));
    // This is read after the ageing, so it holds the modification time that is put back once the
    // folder has been changed.
    struct stat before {};
    QVERIFY(::stat(bytes.constData(), &before) == 0);
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    QVERIFY(folders.SetPath(folder));
    // If even an untouched folder is not recognised as unchanged, the file system is not one this
    // shortcut is used on, and the rest of the test would show nothing.
    if (!FolderReader::unchanged(folder, *folders.contents()))
        QSKIP("the scratch folder's file system is not one known to keep exact folder times");
    QStringList names{"x"};
    qsizetype subfolders = 1;
    if (change == u"file added") {
        QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/y")));
        names.append(QStringLiteral("y"));
    } else if (change == u"file removed") {
        QVERIFY(QFile::remove(folder + QStringLiteral("/x")));
        names.clear();
    } else if (change == u"folder added") {
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/new")));
        subfolders = 2;
    } else if (change == u"folder removed") {
        QVERIFY(QDir().rmdir(folder + QStringLiteral("/sub")));
        subfolders = 0;
    } else {
        // This alters no entry, so the expected names and the count of subfolders keep their
        // starting values.
        QVERIFY(::chmod(bytes.constData(), 0) == 0);
    }
    const timespec restored[2] = {{0, UTIME_OMIT}, before.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, bytes.constData(), restored, 0) == 0);
    struct stat after {};
    QVERIFY(::stat(bytes.constData(), &after) == 0);
    // The modification time is back to the nanosecond, so the refusal checked next cannot come
    // from it.
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QVERIFY(!FolderReader::unchanged(folder, *folders.contents()));
    QVERIFY(folders.Refresh());
    // One reading for the first SetPath and one for the refresh; the file list, which follows the
    // folder list, adds none of its own.
    QCOMPARE(cache.diskReads(), 2);
    QCOMPARE(files.names(), names);
    QCOMPARE(folders.ListCount(), subfolders);
    ::chmod(bytes.constData(), 0755);
#else
    QSKIP("folder times as Linux keeps them");
#endif
}

void TestLists::awkwardNames()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QStringList names{"  leading spaces", QStringLiteral("Ünïcödé"), "semi;colon", "-dash",
                      QStringLiteral("\uFEFFstarts with U+FEFF"), QStringLiteral("𐐀 plane one")};
#if !defined(Q_OS_WIN)
    names.append("line\nbreak"); // Windows allows no control characters in names
#endif
    // The names are written through Qt and read back through the list, so each must survive both
    // ways, leading blanks and U+FEFF included.
    for (const QString &name : names)
        QVERIFY(TestUtil::writeFile(dir.filePath(name)));
    FolderCache cache;
    DiskFileList files(cache, nullptr);
    QVERIFY(files.SetPath(dir.path()));
    QStringList expected = names;
    NaturalOrder::sort(expected);
    QCOMPARE(files.names(), expected);
}

// U+FEFF at the start of a name is a character like any other: two folders that differ only
// by it are two folders, each opened under its own name.
void TestLists::folderNamesKeepEveryCharacter()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString marked = QStringLiteral("\uFEFFsub");
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("sub/plain.txt"))));
    QVERIFY(TestUtil::writeFile(dir.filePath(marked + QStringLiteral("/marked.txt"))));

    FolderCache cache;
    DiskFolderList list(cache, nullptr);
    DiskFileList files(cache, nullptr);
    QVERIFY(list.SetPath(dir.path()));
    QCOMPARE(list.ListCount(), 2);
    const QString base = list.Path() + QDir::separator();
    // After the common base, s is compared with U+FEFF and is far below it, so the plain name
    // comes first.
    QCOMPARE(list.List(0), base + QStringLiteral("sub"));
    QCOMPARE(list.List(1), base + marked);
    QVERIFY(list.SetPath(list.List(1)));
    QCOMPARE(list.Path(), base + marked);
    QVERIFY(files.SetPath(list.Path()));
    // The file's name proves which folder was opened. Had the leading character been lost on the
    // way, "plain.txt" would be here instead.
    QCOMPARE(files.names(), QStringList{"marked.txt"});
}

void TestLists::drives()
{
    const QStringList drives = DriveList::availableDrives();
    QVERIFY(!drives.isEmpty());
    for (const QString &drive : drives)
        QCOMPARE(drives.count(drive), 1);
#if defined(Q_OS_WIN)
    for (const QString &drive : drives)
        QVERIFY2(drive.size() == 3 && drive[0].isLower() && drive.endsWith(u":\\"), qPrintable(drive));
    QCOMPARE(DriveList::driveOf(QStringLiteral("c:\\data"), {"c:\\", "d:\\"}), QStringLiteral("c:\\"));
    // The drive is found whatever the case of its letter, and is returned as the list spells it,
    // in lower case.
    QCOMPARE(DriveList::driveOf(QStringLiteral("D:\\"), {"c:\\", "d:\\"}), QStringLiteral("d:\\"));
#else
    QCOMPARE(drives.first(), DriveList::fallbackDrive());
    // All three drives are beginnings of the text "/usr/share", but "/us" ends in the middle of a
    // component and does not count. Of the other two the longer wins, so the result is "/usr" and
    // not "/".
    QCOMPARE(DriveList::driveOf(QStringLiteral("/usr/share"), {"/", "/usr", "/us"}), QStringLiteral("/usr"));
    QCOMPARE(DriveList::driveOf(QStringLiteral("/"), {"/", "/usr"}), QStringLiteral("/"));
#endif
}

#if defined(Q_OS_UNIX)
void TestLists::entryKinds_data()
{
    // The type the folder gives, the entry's own mode, the mode through a link (0: no such).
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("own");
    QTest::addColumn<uint>("through");
    QTest::addColumn<int>("kind");
    const int folder = FolderEntry::Folder, link = FolderEntry::FolderLink, file = FolderEntry::File;
    // Where the folder names the type, the modes are given as 0: the type alone has to be enough,
    // with no further question to the system.
    QTest::newRow("folder") << int(DT_DIR) << 0u << 0u << folder;
    QTest::newRow("file") << int(DT_REG) << 0u << 0u << file;
    QTest::newRow("pipe") << int(DT_FIFO) << 0u << 0u << file;
    QTest::newRow("socket") << int(DT_SOCK) << 0u << 0u << file;
    QTest::newRow("device") << int(DT_CHR) << 0u << 0u << file;
    QTest::newRow("link to a folder") << int(DT_LNK) << 0u << uint(S_IFDIR) << link;
    QTest::newRow("link to a file") << int(DT_LNK) << 0u << uint(S_IFREG) << file;
    // A link that leads nowhere is listed as a file, so it can be seen without being offered as a
    // folder to open.
    QTest::newRow("dangling link") << int(DT_LNK) << 0u << 0u << file;
    QTest::newRow("unknown: folder") << int(DT_UNKNOWN) << uint(S_IFDIR) << 0u << folder;
    QTest::newRow("unknown: file") << int(DT_UNKNOWN) << uint(S_IFREG) << 0u << file;
    // With the type unknown two questions are needed: the entry's own mode says that it is a link,
    // and the mode through it says that it leads to a folder.
    QTest::newRow("unknown: link to a folder") << int(DT_UNKNOWN) << uint(S_IFLNK) << uint(S_IFDIR) << link;
    QTest::newRow("unknown: dangling link") << int(DT_UNKNOWN) << uint(S_IFLNK) << 0u << file;
    QTest::newRow("unknown: gone") << int(DT_UNKNOWN) << 0u << 0u << file;
}

void TestLists::entryKinds()
{
    QFETCH(int, type);
    QFETCH(uint, own);
    QFETCH(uint, through);
    QFETCH(int, kind);
    // This stands in for the two ways of asking the system, about the entry itself or about what
    // it leads to, so the test needs no real devices, sockets or broken links. A mode of 0 becomes
    // an empty optional, the answer for something that is not there.
    const auto modeOf = [&](bool follow) -> std::optional<mode_t> {
        const uint mode = follow ? through : own;
        return mode ? std::optional<mode_t>(mode_t(mode)) : std::nullopt;
    };
    QCOMPARE(int(FolderEntry::classify((unsigned char)type, modeOf)), kind);
}
#endif

// The tests need an event loop, for the signals and the watching, but no window, so they also run
// where there is no display. The include below brings in the code moc makes for the class, which
// is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestLists)
#include "tst_lists.moc"
