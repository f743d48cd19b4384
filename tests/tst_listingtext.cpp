// SPDX-License-Identifier: GPL-3.0-or-later
// The listing text and its output channel: capitalisation, names, line shapes, appending, failures.
#include "FolderSection.h"
#include "ListingFile.h"
#include "NameList.h"
#include "ListingText.h"
#include "Paths.h"
#include "TreeSection.h"
#include "ReferenceRules.h"
#include "TestUtil.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

using namespace Listing;

// Qt Test runs the private slots in the order they are declared, and a slot with a matching _data
// function runs once per row of its table. The capitalising and trimming functions are checked
// directly against literal results. The item and format tests write the same names twice, once
// from bytes and once from decoded text, into two listing files, and require the files to be equal
// byte for byte. The remaining tests drive a ListingFile through open, write and close and read
// back what reached the disk. They share one temporary folder, so a file left by one row is still
// there for the next.
class TestListingText : public QObject
{
    Q_OBJECT

private slots:
    void properCase_data();
    void properCase();
    void properCaseLongText();
    void asciiItemsAreWrittenAsText_data();
    void asciiItemsAreWrittenAsText();
    void utf8ItemsAreWrittenAsText_data();
    void utf8ItemsAreWrittenAsText();
    void formatsWriteTheShownText_data();
    void formatsWriteTheShownText();
    void leafName_data();
    void leafName();
    void pathPrefix_data();
    void pathPrefix();
    void trimSpaces_data();
    void trimSpaces();

    void lineShapes();
    void longSectionWrittenInParts();
    void appendKeepsEarlierBytes();
    void createsMissingFile();
    void controlCharactersStayOnOneLine();
    void encodesInLocaleWithoutBom();
    void openFailure_data();
    void openFailure();
    void writeFailureIsReportedAndCounted();
    void closeTwiceIsHarmless();
#if defined(Q_OS_UNIX)
    void namedPipes();
#endif

private:
    // Lives as long as the test object, so rows and tests see each other's files. Opening a
    // listing appends, so a test that uses one file name for several rows has to remove the old
    // file first.
    QTemporaryDir m_dir;
};

void TestListingText::properCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper") << "MY_FILE.TXT" << "My_File.Txt";
    QTest::newRow("path") << "c:\\program files\\app.exe" << "C:\\Program Files\\App.Exe";
    QTest::newRow("digit starts word") << "2nd take.wav" << "2Nd Take.Wav";
    QTest::newRow("apostrophe") << "o'neil" << "O'Neil";
    // A word is a run of ASCII letters, so the accented letter ends one: the l after it starts a
    // new word and becomes L, while é itself is never raised.
    QTest::newRow("accent ends word") << QStringLiteral("élan") << QStringLiteral("éLan");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("all caps") << "ALL CAPS.DOC" << "All Caps.Doc";
    QTest::newRow("digits and punctuation") << "3d-model_v2.obj" << "3D-Model_V2.Obj";
    // Lowering does reach beyond ASCII though raising does not: Ä becomes ä, and the R after it
    // counts as a word's first letter and stays large.
    QTest::newRow("umlaut lowered, not capitalised") << QStringLiteral("ÄRGER.TXT") << QStringLiteral("äRger.Txt");
    QTest::newRow("mixed") << "Track ONE.mp3" << "Track One.Mp3";
    QTest::newRow("unix path") << "/home/ME/x.y" << "/Home/Me/X.Y";
    QTest::newRow("spaces kept") << "  a  b " << "  A  B ";
    QTest::newRow("z is a letter") << "ZOO.TXT zz-top" << "Zoo.Txt Zz-Top";
    // The characters directly before and after a-z and A-Z in ASCII. A range check that is off by
    // one would take @, [, ` or { for a letter and leave the letter behind it small.
    QTest::newRow("letters around the alphabet's ends") << "@a[b`c{d" << "@A[B`C{D";
}

void TestListingText::properCase()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ProperCase(text), expected);
}

void TestListingText::properCaseLongText()
{
    // No 16-bit limit on the walk position.
    const QString text = QString(40000, u'x') + QStringLiteral(" y");
    const QString result = ProperCase(text);
    QCOMPARE(result.size(), text.size());
    QCOMPARE(result.front(), u'X');
    QCOMPARE(result.back(), u'Y');
    // A single X shows that the 40000 letters were walked as one word. Had the position wrapped or
    // the walk restarted midway, a second capital would appear.
    QCOMPARE(result.count(u'X'), 1);
}

void TestListingText::asciiItemsAreWrittenAsText_data()
{
    QTest::addColumn<QStringList>("names");
    QStringList pairs;
    // The bound 0x7F leaves out DEL and also ends the loop before a signed char could overflow.
    // Two nested loops over 95 characters give 9025 names.
    for (char c = 0x20; c < 0x7F; ++c) {
        // The closing letter a shows what the second character does to the one after it: "-xa"
        // must become "-Xa", while "x-a" must become "X-A".
        for (char d = 0x20; d < 0x7F; ++d)
            pairs.append(QString(QChar(c)) + QChar(d) + u'a');
    }
    QTest::newRow("every printable character, then each after it") << pairs;
    // Each of them amid a long run of letters, at either side of an eight-byte step.
    QStringList amid;
    const QString letters = QStringLiteral("aBcDeFgHiJkLmNoPqRs");
    for (char c = 0x20; c < 0x7F; ++c) {
        // The text has 19 letters, so the positions cover the first and last byte of the steps 0-7
        // and 8-15, the start of the remainder at 16, and the very last letter at 18. The
        // upper-case copy makes the same places need lowering.
        for (const qsizetype at : {0, 1, 7, 8, 9, 15, 16, 18})
            amid << QString(letters).replace(at, 1, QChar(c)) << QString(letters.toUpper()).replace(at, 1, QChar(c));
    }
    QTest::newRow("every printable character amid letters") << amid;
    QTest::newRow("mixed names") << QStringList{"Zeta.Txt", "zoo.TXT", "MiXeD cAsE_9z.z", "a-z_A-Z.~", " lead",
                                                "trail ", "ALL CAPS.DOC", "o'neil", "3d-model_v2.obj", ""};
}

// Names of printable ASCII are capitalised from their bytes, beside a path already encoded:
// the lines are those of the text path, and both follow the rule.
void TestListingText::asciiItemsAreWrittenAsText()
{
    QFETCH(QStringList, names);
    const QString bytesPath = m_dir.filePath(QStringLiteral("bytes.txt"));
    const QString textPath = m_dir.filePath(QStringLiteral("text.txt"));
    // Without the removal a second row would append to the first row's lines, since both rows use
    // these two names.
    QFile::remove(bytesPath);
    QFile::remove(textPath);
    ListingFile fromBytes, fromText;
    QVERIFY(fromBytes.open(bytesPath));
    QVERIFY(fromText.open(textPath));
    const QString prefix = QStringLiteral("C:\\Top\\");
    // Encoded once, ahead of the loop, because the byte overload takes a prefix that is already in
    // the file's encoding and already has its final capitals.
    const QByteArray encodedPrefix = fromBytes.encoded(prefix);
    QStringList expected;
    for (qsizetype k = 0; k < names.size(); ++k) {
        writeItem(fromBytes, TreeIndent, k + 1, encodedPrefix, names[k].toLatin1());
        writeItem(fromText, TreeIndent, k + 1, prefix, ProperCase(names[k]));
        // The number is filled in before the prefix and name are joined on. The names include
        // "%1a", which a later arg() would take for a placeholder. Reference::properCase gives a
        // second opinion, so an error shared by both writing paths still shows.
        expected.append(QStringLiteral(" %1. ").arg(k + 1) + prefix + Reference::properCase(names[k]));
    }
    // Both files must be closed before they are read back, as lines may still be waiting in memory
    // until then.
    QVERIFY(fromBytes.close());
    QVERIFY(fromText.close());
    const QByteArray written = TestUtil::readAll(bytesPath);
    QCOMPARE(written, TestUtil::readAll(textPath));
    QCOMPARE(written, TestUtil::lines(expected));
}

namespace {

// Names that hold every character but the surrogates, `perName` of them to a name, each after
// `before` (so that each is seen after a letter, or at a word's start) and before "a" (so that
// what it does to the next word shows).
// Each character after `before` and before a letter; `again`, when not empty, writes it once
// more after that, so that the second is written as the first was remembered.
QList<QByteArray> everyCharacter(const QString &before, int perName, const QString &again = {})
{
    QList<QByteArray> names;
    QString name;
    // Starts after ASCII, which the other rows cover, and runs to the last Unicode code point.
    for (char32_t code = 0x80; code <= 0x10FFFF; ++code) {
        // Surrogates are halves of UTF-16 pairs and not characters, so they have no valid UTF-8
        // form of their own.
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        // An empty `again` is skipped, so each character is then written once. With "-" and "b"
        // the character U+00E9 gives "-éabéa": first at a word's start, then after a letter.
        for (const QString &lead : {before, again}) {
            if (lead.isEmpty())
                continue;
            // By hand: fromUcs4 would take U+FEFF for a byte-order mark and drop it.
            name += lead;
            if (QChar::requiresSurrogates(code)) {
                name += QChar(QChar::highSurrogate(code));
                name += QChar(QChar::lowSurrogate(code));
            } else
                name += QChar(char16_t(code));
            name += u'a';
        }
        // The length is counted in UTF-16 units. With one lead, a character above U+FFFF takes
        // four units and others three, so a perName of 32 cuts at 128 units: after 32 of the
        // former or 43 of the latter. The cut falls after an a, never inside a surrogate pair.
        if (name.size() >= 4 * perName) {
            names.append(name.toUtf8());
            name.clear();
        }
    }
    // The last name holds what had gathered since the previous cut and may be shorter than the
    // rest.
    names.append(name.toUtf8());
    return names;
}

} // namespace

void TestListingText::utf8ItemsAreWrittenAsText_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::newRow("every character after a letter") << everyCharacter(QStringLiteral("a"), 32);
    QTest::newRow("every character at a word's start") << everyCharacter(QStringLiteral("-"), 32);
    // Written as remembered the second time, where the word it is in differs.
    QTest::newRow("every character again, after a letter")
        << everyCharacter(QStringLiteral("-"), 32, QStringLiteral("b"));
    // Literals are split wherever a hex digit follows an escape: "\x89COLE" would draw the C into
    // the escape. The names include letters whose case mapping is unusual, such as the Kelvin sign
    // U+212A, whose Unicode lower case is the plain ASCII k, and the Greek capital sigma at a
    // word's end.
    QTest::newRow("names people have") << QList<QByteArray>{
        "\xc3\x89" "COLE \xc3\xa9t\xc3\xa9.TXT", "\xc4\xb0stanbul.doc", "\xce\x9f\xce\x94\xce\x9f\xce\xa3 \xce\xa3",
        "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 report.PDF", "\xe6\x9d\xb1\xe4\xba\xac mAp.png",
        "\xf0\x9f\x98\x80 party\xf0\x9f\x8e\x89x.jpg", "\xe2\x84\xaa" "elvin k\xe2\x84\xaa", "na\xc3\xafve caf\xc3\xa9"};
    // Covers the ways UTF-8 can be broken: a lone Latin-1 byte, a stray continuation byte, an
    // overlong form (C0 AF), an encoded surrogate (ED A0 80), a value above U+10FFFF (F4 90 80
    // 80), and sequences cut short at the end or by a letter. Both paths must replace the same
    // bytes in the same way.
    QTest::newRow("bytes of no valid sequence") << QList<QByteArray>{
        "caf\xe9.txt", "\x80" "abc", "a\xc0\xaf" "b", "x\xed\xa0\x80y", "x\xf4\x90\x80\x80y", "cut \xe2\x82", "\xe2\x82" "zz",
        "\xff\xfe", "\xf0\x9f\x98", "\xc3\xa9\xe9\xc3\xa9 mix"};
    QTest::newRow("controls") << QList<QByteArray>{"\xc2\x85next \xc2\x9f" "end", "tab\there \x01\x7f \xc3\xa9", "\r\n\xc3\xa9"};
    // Each ASCII character amid a long run of letters, at either side of an eight-byte step,
    // before and after characters beyond ASCII.
    QList<QByteArray> amid;
    const QByteArray letters = "aBcDeFgHiJkLmNoPqRs";
    // An int counter can pass 0x7F without overflow. Unlike the printable-ASCII table this one
    // includes the control characters, though not NUL.
    for (int c = 0x01; c < 0x80; ++c) {
        for (const qsizetype at : {0, 1, 7, 8, 9, 15, 16, 18}) {
            const QByteArray name = QByteArray(letters).replace(at, 1, QByteArray(1, char(c)));
            // The last form surrounds the lone byte E9 with long ASCII runs, so a walk by eight
            // bytes has to stop at an invalid byte and then pick up again.
            amid << name + "\xc3\xa9" << "\xc3\x89" + name << "\xe6\x9d\xb1" + name.toUpper() + "\xe9" + name;
        }
    }
    QTest::newRow("every ASCII character amid letters") << amid;
}

// Names that are not printable ASCII are capitalised from their UTF-8 bytes, and titles
// written from them: the lines are those of the text path, which decodes the text first.
void TestListingText::utf8ItemsAreWrittenAsText()
{
    QFETCH(QList<QByteArray>, names);
    const QString bytesPath = m_dir.filePath(QStringLiteral("bytes.txt"));
    const QString textPath = m_dir.filePath(QStringLiteral("text.txt"));
    QFile::remove(bytesPath);
    QFile::remove(textPath);
    ListingFile fromBytes, fromText;
    QVERIFY(fromBytes.open(bytesPath));
    QVERIFY(fromText.open(textPath));
    if (!fromBytes.writesUtf8())
        QSKIP("This system's listings are not written in UTF-8.");
    const QString prefix = QStringLiteral("/Top/Caf\u00e9/");
    const QByteArray encodedPrefix = fromBytes.encoded(prefix);
    for (qsizetype k = 0; k < names.size(); ++k) {
        writeItem(fromBytes, TreeIndent, k + 1, encodedPrefix, Utf8Name{names[k]});
        writeItem(fromText, TreeIndent, k + 1, prefix, ProperCase(NameList::decodeShown(names[k])));
        // A section's title too, which is written as it is shown, not capitalised.
        writeSectionHead(fromBytes, Utf8Name{names[k]});
        writeSectionHead(fromText, NameList::decodeShown(names[k]));
    }
    QVERIFY(fromBytes.close());
    QVERIFY(fromText.close());
    const QList<QByteArray> written = TestUtil::readAll(bytesPath).split('\n');
    const QList<QByteArray> expected = TestUtil::readAll(textPath).split('\n');
    QCOMPARE(written.size(), expected.size());
    for (qsizetype k = 0; k < written.size(); ++k) {
        // Stops at the first differing line and prints it in hex, since many of these characters
        // look alike or cannot be shown. The sizes are compared beforehand, so the index is valid
        // for both lists.
        if (written[k] != expected[k])
            QFAIL(qPrintable(QStringLiteral("line %1: %2 against %3")
                                 .arg(k + 1)
                                 .arg(QString::fromLatin1(written[k].toHex(' ')), QString::fromLatin1(expected[k].toHex(' ')))));
    }
}

namespace {

// Names as a reading gives them; `ascii` says they are all printable ASCII, as a reading can.
class NameEntries : public ListedEntries
{
public:
    NameEntries(QList<QByteArray> names, bool ascii) : m_names(std::move(names)), m_ascii(ascii) {}
    qsizetype count() const override { return m_names.size(); }
    // The view points into m_names and is good only while this object lives.
    QByteArrayView bytes(qsizetype k) const override { return m_names[k]; }
    QString shown(qsizetype k) const override { return NameList::decodeShown(m_names[k]); }
    // Passed in by the test and not worked out from the names, so that ASCII names can also be
    // written without the hint.
    bool allPrintableAscii() const override { return m_ascii; }

private:
    QList<QByteArray> m_names;
    bool m_ascii;
};

// How much of a name's spaces a format drops. End serves the file paths, where leading spaces
// follow a prefix and are kept.
enum class Trim { None, End, Both };

bool openAfresh(ListingFile &out, const QString &path)
{
    // The result is ignored because the file need not exist yet. What matters is that open() finds
    // nothing to append to.
    QFile::remove(path);
    return out.open(path);
}

QString trimmedText(const QString &text, Trim trim)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Stopping at `begin` makes a text of spaces alone come out empty instead of running past its
    // start. For "  a " the end moves from 4 to 3, and with Trim::Both the beginning then moves to
    // 2, leaving "a".
    while (end > begin && text[end - 1] == u' ')
        --end;
    while (trim == Trim::Both && begin < end && text[begin] == u' ')
        ++begin;
    return trim == Trim::None ? text : text.sliced(begin, end - begin);
}

} // namespace

void TestListingText::formatsWriteTheShownText_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QList<QByteArray> ascii;
    // For z the name is " zazz ": spaces at both ends for the trimming, and the character at a
    // word's start, after a letter and after itself. For the space it is mostly spaces.
    for (char c = 0x20; c < 0x7F; ++c)
        ascii.append(QByteArray(" ") + c + "a" + c + c + " ");
    QTest::newRow("every printable character") << ascii;
    QTest::newRow("mixed") << QList<QByteArray>{"  lead.TXT", "trail.txt  ", "caf\xc3\xa9 ",
                                                " \xc3\x89" "COLE ", "caf\xe9.txt", "  \xff ", "tab\there",
                                                "\xc2\x85" "next", "plain", "   ", "\xe6\x9d\xb1 mAp"};
    QTest::newRow("nothing") << QList<QByteArray>{};
}

// Every text format writes what the rule makes of the names as shown, trimmed as the listing
// trims them: whether a name is written from its bytes is the format's business alone.
void TestListingText::formatsWriteTheShownText()
{
    QFETCH(QList<QByteArray>, names);
    // An empty list counts as ASCII too, so the "nothing" row also runs with the hint.
    const bool allAscii = std::all_of(names.cbegin(), names.cend(), [](const QByteArray &name) { return isPrintableAscii(name); });
    // Holds the invalid byte E9 beside valid accents, so titles and prefixes have to deal with
    // undecodable text as well. The format receives the folder as decoded, while the expected
    // lines are built from its shown form.
    const QString folder = NameList::decode("/Top/caf\xe9 \xc3\xa9t\xc3\xa9");
    const QString shown = Paths::shown(folder);
    struct Case
    {
        const char *name;
        // A factory and not a finished format, since a format is bound to the file it writes and
        // each run opens a new one.
        std::function<std::unique_ptr<ListingFormat>(ListingFile &)> make;
        QString title, prefix;
        QStringView indent;
        Trim trim;
        // The tree formats write nothing at all for a folder without names, whereas the folder
        // formats still write a head and a tail.
        bool skipsEmpty;
    };
    const QString leaf = LeafName(shown, u'/');
    const QString joined = ProperCase(PathPrefix(shown, u'/'));
    const QList<Case> cases = {
        {"tree names", [](ListingFile &out) { return std::make_unique<TreeSection>(out, TreeSection::Titles::Names); },
         leaf, {}, QStringView(TreeIndent), Trim::None, true},
        {"tree paths", [](ListingFile &out) { return std::make_unique<TreeSection>(out, TreeSection::Titles::Paths); },
         shown, joined, QStringView(TreeIndent), Trim::None, true},
        {"file names", [](ListingFile &out) { return std::make_unique<FolderSection>(out, FolderSection::Kind::FileNames); },
         leaf, {}, QStringView(FolderIndent), Trim::Both, false},
        {"file paths", [](ListingFile &out) { return std::make_unique<FolderSection>(out, FolderSection::Kind::FilePaths); },
         shown, joined, QStringView(FolderIndent), Trim::End, false},
        {"folder names", [](ListingFile &out) { return std::make_unique<FolderSection>(out, FolderSection::Kind::FolderNames); },
         shown, {}, QStringView(FolderIndent), Trim::None, false},
    };
    for (const Case &c : cases) {
        for (const bool hinted : {false, true}) {
            // The hint is a promise about the names, so it is given only when it holds. ASCII rows
            // therefore run twice for a format, others once.
            if (hinted && !allAscii)
                continue;
            const QString formatPath = m_dir.filePath(QStringLiteral("format.txt"));
            const QString textPath = m_dir.filePath(QStringLiteral("text.txt"));
            ListingFile viaFormat, viaText;
            QVERIFY(openAfresh(viaFormat, formatPath) && openAfresh(viaText, textPath));
            // The return value is the number of names, and it is 0 for an empty folder whether or
            // not a head was written.
            QCOMPARE(c.make(viaFormat)->write({folder, u'/', false}, NameEntries(names, hinted)), qint64(names.size()));
            if (!names.isEmpty() || !c.skipsEmpty) {
                writeSectionHead(viaText, c.title);
                // Spaces are trimmed before capitalising and numbering. An entry that becomes
                // empty, such as "   ", still keeps its number and its line.
                for (qsizetype k = 0; k < names.size(); ++k)
                    writeItem(viaText, c.indent, k + 1, c.prefix, ProperCase(trimmedText(NameList::decodeShown(names[k]), c.trim)));
                writeSectionTail(viaText);
            }
            QVERIFY(viaFormat.close());
            QVERIFY(viaText.close());
            QVERIFY2(TestUtil::readAll(formatPath) == TestUtil::readAll(textPath), c.name);
        }
    }
}

void TestListingText::leafName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    // The leaf is what follows the last separator, so a path that ends in one has an empty leaf.
    QTest::newRow("drive root") << "c:\\" << QChar(u'\\') << "";
    QTest::newRow("folder") << "c:\\windows" << QChar(u'\\') << "windows";
    QTest::newRow("deeper") << "c:\\my music\\live" << QChar(u'\\') << "live";
    QTest::newRow("no separator") << "plain name" << QChar(u'\\') << "plain name";
    QTest::newRow("unix root") << "/" << QChar(u'/') << "";
    QTest::newRow("unix folder") << "/home/me" << QChar(u'/') << "me";
    // Only the separator passed in divides the path, whatever the platform uses.
    QTest::newRow("other separator untouched") << "a/b" << QChar(u'\\') << "a/b";
}

void TestListingText::leafName()
{
    QFETCH(QString, path);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(LeafName(path, separator), expected);
}

void TestListingText::pathPrefix_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    // A root already ends in its separator, so a second one must not be added, while "c:\a" gains
    // one.
    QTest::newRow("drive root") << "c:\\" << QChar(u'\\') << "c:\\";
    QTest::newRow("folder") << "c:\\data" << QChar(u'\\') << "c:\\data\\";
    QTest::newRow("short folder") << "c:\\a" << QChar(u'\\') << "c:\\a\\";
    QTest::newRow("unix root") << "/" << QChar(u'/') << "/";
    QTest::newRow("unix folder") << "/tmp" << QChar(u'/') << "/tmp/";
}

void TestListingText::pathPrefix()
{
    QFETCH(QString, folder);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(PathPrefix(folder, separator), expected);
}

void TestListingText::trimSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both ends") << "  a b  " << "a b";
    QTest::newRow("only spaces") << "   " << "";
    // Only U+0020 is trimmed; other white space belongs to the name.
    QTest::newRow("tabs kept") << "\ta\t" << "\ta\t";
    QTest::newRow("none") << "x" << "x";
}

void TestListingText::trimSpaces()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TrimSpaces(text).toString(), expected);
}

void TestListingText::lineShapes()
{
    QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
    const QString path = m_dir.filePath(QStringLiteral("shapes.txt"));
    ListingFile out;
    QVERIFY(out.open(path));
    writeSectionHead(out, u"");
    // Numbers are not padded, so 9 and 10 give lines of different width. The item 40000 checks
    // that numbers go beyond the signed 16-bit range.
    writeItem(out, FolderIndent, 9, QStringView(), u"Nine");
    writeItem(out, FolderIndent, 10, QStringView(), u"Ten");
    writeItem(out, TreeIndent, 40000, QStringView(), u"Far");
    writeSectionTail(out);
    writeFooter(out);
    QVERIFY(out.close());

    // The expected bytes spell out CR LF, which the listing uses on every platform.
    const QByteArray rule(95, '-');
    QByteArray expected = " \r\n " + rule + "\r\n"
                          "  9. Nine\r\n"
                          "  10. Ten\r\n"
                          " 40000. Far\r\n"
                          " \r\n " + rule + "\r\n"
                          "Generated by : Varmeno version 1.0\r\n"
                          "Written by the Varmeno developers <varmeno@example.org>\r\n"
                          + rule + "\r\n";
    QCOMPARE(TestUtil::readAll(path), expected);
}

// Lines put together in the listing file's buffer, past the size at which a section goes out
// in parts: every line reaches the file once, whole and in order.
void TestListingText::longSectionWrittenInParts()
{
    QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
    const QString path = m_dir.filePath(QStringLiteral("long.txt"));
    ListingFile out;
    QVERIFY(out.open(path));
    // The prefix must be capitalised before it is handed over. By the rule that accents end words
    // it becomes "/DéJà Vu/".
    const QByteArray prefix = properCasedUtf8("/d\xC3\xA9j\xC3\xA0 vu/");
    QByteArray expected;
    constexpr int Count = 30000; // about 2 MB
    for (int k = 1; k <= Count; ++k) {
        // The running number makes each line unique, so a line that is lost, doubled or out of
        // place changes the comparison. Multi-byte characters stand near the end, where a cut
        // between two parts could split them.
        const QByteArray name = "\xC3\x89T\xC3\x89 " + QByteArray::number(k) + " \xD0\x96\xD0\xA3\xD0\x9A, caf\xC3\xA9 \xE6\x97\xA5";
        QVERIFY(writeItem(out, TreeIndent, k, prefix, Utf8Name{name}));
        expected += " " + QByteArray::number(k) + ". " + prefix + ProperCase(QString::fromUtf8(name)).toUtf8() + "\r\n";
    }
    QVERIFY(out.endSection());
    QVERIFY(out.close());
    QCOMPARE(out.linesLost(), 0);
    const QByteArray written = TestUtil::readAll(path);
    QCOMPARE(written.size(), expected.size());
    // A plain truth check, because QCOMPARE would try to print the long contents on a mismatch.
    QVERIFY(written == expected);
}

void TestListingText::appendKeepsEarlierBytes()
{
    const QString path = m_dir.filePath(QStringLiteral("existing.txt"));
    const char raw[] = "old text without a final newline\r\n\x01\xff tail";
    // The size leaves out the literal's closing NUL. The byte FF is not valid UTF-8, so the text
    // would not survive being decoded and written again.
    const QByteArray before(raw, sizeof raw - 1);
    QVERIFY(TestUtil::writeFile(path, before));
    ListingFile out;
    QVERIFY(out.open(path));
    QVERIFY(out.writeLine(u"new"));
    QVERIFY(out.close());
    // No line break is put in first: the new line continues directly after "tail".
    QCOMPARE(TestUtil::readAll(path), before + "new\r\n");
}

void TestListingText::createsMissingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("fresh.txt"));
    ListingFile out;
    QVERIFY(out.open(path));
    // Opening and closing is enough to create the file, and nothing such as a mark or a head is
    // written on its own.
    QVERIFY(out.close());
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestListingText::controlCharactersStayOnOneLine()
{
    const QString path = m_dir.filePath(QStringLiteral("controls.txt"));
    ListingFile out;
    QVERIFY(out.open(path));
    QVERIFY(out.writeLine(QStringLiteral("a\nb\rc\td") + QChar(0x85) + u'e'));
    QVERIFY(out.close());
    // One question mark stands for each control character, including U+0085, so CR LF remains at
    // the line's end alone.
    QCOMPARE(TestUtil::readAll(path), QByteArray("a?b?c?d?e\r\n"));
}

void TestListingText::encodesInLocaleWithoutBom()
{
    const QString path = m_dir.filePath(QStringLiteral("encoded.txt"));
    ListingFile out;
    QVERIFY(out.open(path));
    // A name may begin with U+FEFF: it is written as the character it is, and no mark is added.
    QVERIFY(out.writeLine(QStringLiteral("\uFEFFÄrger – 日本 😀")));
    QVERIFY(out.close());
#if defined(Q_OS_WIN)
    if (GetACP() != 1252)
        QSKIP("written for the ANSI code page 1252, Wine's default");
    // Ä and the dash are in 1252; what it cannot hold comes out as Windows' own conversion has it.
    const auto ansi = [](const wchar_t *text) {
        char bytes[64] = {};
        // A length of -1 makes the conversion include the closing NUL, which the line below takes
        // off again.
        const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
        return QByteArray(bytes, size - 1);
    };
    QCOMPARE(TestUtil::readAll(path), ansi(L"\xFEFF") + "\xC4rger \x96 " + ansi(L"\x65E5\x672C \xD83D\xDE00") + "\r\n");
#else
    QCOMPARE(TestUtil::readAll(path),
             QByteArray("\xEF\xBB\xBF\xC3\x84rger \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\r\n"));
#endif
}

#if defined(Q_OS_UNIX)
// A named pipe nobody reads would block the open, and with it the window: it is refused at
// once. With a reader, the lines go through; a reader that leaves ends in a failure, not in
// the death of the program.
void TestListingText::namedPipes()
{
    const QString pipe = m_dir.filePath(QStringLiteral("pipe"));
    // Readable and writable by the owner alone, which is enough for this process to hold both
    // ends.
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    ListingFile out;
    QVERIFY(!out.open(pipe));
    QVERIFY2(out.errorString().contains(QStringLiteral("reading"), Qt::CaseInsensitive), qPrintable(out.errorString()));
    QVERIFY(!out.isOpen());

    // O_NONBLOCK lets the reading end open at once, although no writer exists yet. The same
    // ListingFile is then opened again, so a refused open must not spoil later use.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    QVERIFY(out.open(pipe));
    QVERIFY(out.writeLine(u"through the pipe"));
    QVERIFY(out.close());
    char got[64] = {};
    // Sixteen characters plus CR LF make 18 bytes. They stay in the pipe after the writer closes
    // because the reader is still open, and the zeroed array ends the text for the comparison
    // below.
    QCOMPARE(::read(reader, got, sizeof got), qsizetype(18));
    QCOMPARE(QByteArray(got), QByteArray("through the pipe\r\n"));

    // Opened while the reader is still there, since otherwise the open itself would be refused.
    // The reader leaves only afterwards, so the failure falls on the writing.
    QVERIFY(out.open(pipe));
    ::close(reader);
    // The result is not checked, as the failure may show up only when the lines go out. By close()
    // it must be reported, with the one line counted as lost.
    out.writeLine(u"nobody listens");
    QVERIFY(!out.close());
    QCOMPARE(out.linesLost(), 1);
    QVERIFY2(out.errorString().contains(QStringLiteral("pipe"), Qt::CaseInsensitive), qPrintable(out.errorString()));
}
#endif

void TestListingText::openFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a folder") << m_dir.path();
    QTest::newRow("missing parent") << m_dir.filePath(QStringLiteral("no/such/folder/list.txt"));
    QTest::newRow("empty name") << QString();
}

void TestListingText::openFailure()
{
    QFETCH(QString, path);
    ListingFile out;
    QVERIFY(!out.open(path));
    QVERIFY(!out.isOpen());
    QVERIFY(!out.errorString().isEmpty());
    QVERIFY(!out.writeLine(u"lost"));
    // Closing after a failed open must do no harm and must not leave the object open.
    out.close();
    QVERIFY(!out.isOpen());
    // A refused path must not leave a new file behind. The empty path names nothing that could be
    // looked up.
    if (!path.isEmpty())
        QVERIFY(!QFileInfo(path).isFile());
}

void TestListingText::writeFailureIsReportedAndCounted()
{
    // On Linux this device can be opened normally but answers writes with "no space left", which
    // imitates a full disk.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    ListingFile out;
    QVERIFY(out.open(QStringLiteral("/dev/full")));
    for (int i = 0; i < 3; ++i)
        out.writeLine(u"line");
    QVERIFY(!out.close());
    QVERIFY(!out.isOpen());
    // All three lines count as lost, even if they were still held in memory when they were
    // accepted. The count must remain readable after the close.
    QCOMPARE(out.linesLost(), 3);
    QVERIFY2(out.errorString().contains(QStringLiteral("space"), Qt::CaseInsensitive),
             qPrintable(out.errorString()));
}

void TestListingText::closeTwiceIsHarmless()
{
    ListingFile out;
    // Closing a file that was never opened succeeds, as there is nothing that could have been
    // lost.
    QVERIFY(out.close());
    QVERIFY(out.open(m_dir.filePath(QStringLiteral("twice.txt"))));
    QVERIFY(out.close());
    QVERIFY(out.close());
}

// Runs with a QCoreApplication and needs no display. The generated moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestListingText)
#include "tst_listingtext.moc"
