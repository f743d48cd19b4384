// SPDX-License-Identifier: GPL-3.0-or-later
// Rows for spreadsheets and programs: the bytes of a row, local times with their offsets, and
// real folders listed as CSV and JSON Lines, read back with a CSV parser and Qt's JSON reader.
#include "DiskFileList.h"
#include "DiskFolderList.h"
#include "FolderCache.h"
#include "ListingChoice.h"
#include "ListingFile.h"
#include "CsvRows.h"
#include "JsonLinesRows.h"
#include "ListingRows.h"
#include "TestUtil.h"
#include "DiskTreeSource.h"
#include "TreeListings.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

using Listing::Format;

namespace {

#if defined(Q_OS_WIN)
// The zone the test was started in. TZ is then taken out of the C library's environment, so
// that it asks the system, as it does where TZ is not set; this happens once, before the test
// runs, since changing the environment while it runs has crashed Wine's C library.
const QByteArray startedInZone = [] {
    // TZ is copied before it is cleared, because localTime_data picks its rows by this value. When
    // TZ was unset the copy is empty, nothing is changed, and localTime then has one row, which it
    // skips.
    const QByteArray zone = qgetenv("TZ");
    if (!zone.isEmpty()) {
        // An empty value makes _putenv_s remove the variable, and _tzset has the C library work
        // out its zone again without it.
        _putenv_s("TZ", "");
        _tzset();
    }
    return zone;
}();
#endif

using Record = QList<QByteArray>;

// RFC 4180, strictly: every record ends in CR LF, a quote opens a field only at its start
// and, doubled, stands for itself. An empty list when the text breaks a rule.
QList<Record> parseCsv(QByteArrayView text)
{
    // Each pass of the loop reads one field, quoted or bare, and then what ends it: a comma keeps
    // the record open, CR LF closes it. So a,"b""c" followed by CR LF gives one record of two
    // fields, a and b"c.
    QList<Record> records;
    Record record;
    QByteArray field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] == '"') {
            // Starts on the character after the opening quote. Commas, CR and LF met here belong
            // to the field; text that ends before the closing quote makes the whole parse fail.
            for (++i;; ++i) {
                if (i >= n)
                    return {};
                if (text[i] == '"') {
                    // Of a doubled quote one is kept. The step here and the loop's own step
                    // together pass both, so the second is not taken for the closing one.
                    if (i + 1 < n && text[i + 1] == '"') {
                        field.append('"');
                        ++i;
                    } else {
                        // Leaving by break skips the loop's own step, so the closing quote is
                        // passed here; what follows it must then be a comma or CR LF.
                        ++i;
                        break;
                    }
                } else {
                    field.append(text[i]);
                }
            }
        } else {
            // A bare field may be empty, as between two commas. It stops at a quote as well, so
            // a"b reaches neither a comma nor CR LF below and is refused.
            while (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n' && text[i] != '"')
                field.append(text[i++]);
        }
        if (i < n && text[i] == ',') {
            // The exchange hands the field over and leaves an empty one behind; without that the
            // next field would begin with this one's text.
            record.append(std::exchange(field, {}));
            ++i;
        } else if (i + 1 < n && text[i] == '\r' && text[i + 1] == '\n') {
            record.append(std::exchange(field, {}));
            records.append(std::exchange(record, {}));
            i += 2;
        } else {
            return {}; // a bare CR or LF, a stray quote, or no CR LF at the end
        }
    }
    return records;
}

// The two lists over one cache that most tests need. The cache is declared first because both
// lists take it when they are built, and so it is also destroyed after them. With the file list
// following the folder list, a test sets the path of dir and can then list either.
struct RealLists
{
    FolderCache cache;
    DiskFolderList dir{cache, nullptr};
    DiskFileList files{cache, nullptr};
    RealLists() { files.follow(&dir); }
};

// Whole seconds, since a row's time carries no fraction and has to compare equal to this.
qint64 modifiedAt(const QString &path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

// What a row says, by column, from either format.
struct Row
{
    // csvRows and jsonRows fill a Row by position, so a member added or moved here must be added
    // or moved in both of their lists.
    QString folder, name, fullPath, kind, modified;
    // A size of -1 stands for an empty CSV field or a JSON null, which keeps an unknown size apart
    // from a file of 0 bytes.
    qint64 number = 0, size = -1;
    QByteArray nameBytes, pathBytes; // decoded; empty where the text is the bytes
    // The entry's path as the system stores it, from the row alone.
    QByteArray path() const { return pathBytes.isEmpty() ? fullPath.toUtf8() : pathBytes; }
};

// Spelled out here instead of being taken from RowWriter, so that a changed column name or order
// in what is written makes the comparisons with it fail.
const QByteArray csvHeader = "folder,number,name,full path,kind,size,last modified,name bytes,path bytes";

// Fields by their columns' names, as readers take them.
QList<Row> csvRows(const QByteArray &bytes, bool *ok)
{
    QList<Row> rows;
    // The byte-order mark has to go before parsing, or it would become part of the first column's
    // name and "folder" would not be found. Text without a mark is taken as it is.
    const QList<Record> records = parseCsv(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    *ok = !records.isEmpty();
    // No records means either empty input or text that broke a CSV rule; both are reported as a
    // failure.
    if (!*ok)
        return rows;
    const Record &header = records.first();
    // A record must have as many fields as the header. The first that does not sets ok to false
    // and ends the reading, and the rows before it are still returned, so callers have to look at
    // ok.
    for (const Record &r : records.mid(1)) {
        *ok = *ok && r.size() == header.size();
        if (!*ok)
            break;
        const auto field = [&](const char *column) {
            // A column the header lacks reads as an empty field instead of failing: number becomes
            // 0, size -1, and the bytes stay empty.
            const qsizetype at = header.indexOf(column);
            return at < 0 ? QByteArray() : r[at];
        };
        // The two byte columns are percent-decoded back to what the system stores: bad%FF%2C
        // becomes the letters bad, the byte FF and a comma.
        rows.append({QString::fromUtf8(field("folder")), QString::fromUtf8(field("name")), QString::fromUtf8(field("full path")),
                     QString::fromUtf8(field("kind")), QString::fromUtf8(field("last modified")), field("number").toLongLong(),
                     field("size").isEmpty() ? -1 : field("size").toLongLong(),
                     QByteArray::fromPercentEncoding(field("name bytes")), QByteArray::fromPercentEncoding(field("path bytes"))});
    }
    return rows;
}

QList<Row> jsonRows(const QByteArray &bytes, bool *ok)
{
    // The text must end in LF and hold no raw CR, since a CR inside a name has to appear as an
    // escape. Empty input fails here too, having no last LF.
    QList<Row> rows;
    *ok = bytes.endsWith('\n') && !bytes.contains('\r');
    // Percent-encoded text is plain ASCII, so Latin-1 loses nothing. A JSON null turns into an
    // empty string and so into empty bytes, the same as an empty CSV field.
    const auto decoded = [](const QJsonValue &value) { return QByteArray::fromPercentEncoding(value.toString().toLatin1()); };
    for (const QByteArray &line : bytes.split('\n')) {
        // Splitting after the last LF leaves an empty piece, which is no row.
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        // A line that does not parse, or is not an object, sets ok to false for good but still
        // adds a row, so the rows mean something only when ok is true.
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        *ok = *ok && error.error == QJsonParseError::NoError && document.isObject();
        const QJsonObject o = document.object();
        // Null is told apart before the number is read, because toInteger would turn it into 0,
        // the size of an empty file. A size or number written as a JSON string would read as 0 and
        // fail the comparisons.
        rows.append({o[u"folder"].toString(), o[u"name"].toString(), o[u"full_path"].toString(), o[u"kind"].toString(),
                     o[u"last_modified"].toString(), o[u"number"].toInteger(),
                     o[u"size"].isNull() ? -1 : o[u"size"].toInteger(), decoded(o[u"name_bytes"]), decoded(o[u"path_bytes"])});
    }
    return rows;
}

QList<Row> rowsIn(const QByteArray &bytes, Format format, bool *ok)
{
    // Whatever is not CSV is read as JSON Lines, Format::Text included, so callers pass only the
    // two row formats.
    return format == Format::Csv ? csvRows(bytes, ok) : jsonRows(bytes, ok);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test: it fills the table for the slot it is named after, which then runs once for each row.
// undecodableNameKeepsItsBytes has no table and runs once.
class TestRows : public QObject
{
    Q_OBJECT

private slots:
    void formatByName_data();
    void formatByName();
    void rowBytes_data();
    void rowBytes();
    void localTime_data();
    void localTime();
    void realFolderReadsBack_data();
    void realFolderReadsBack();
    void headerAndMarkOnlyWhenNew_data();
    void headerAndMarkOnlyWhenNew();
    void undecodableNameKeepsItsBytes();
    void rowGivesBackItsPath_data();
    void rowGivesBackItsPath();
    void bytesAreNotReadAsValues_data();
    void bytesAreNotReadAsValues();
    void existingFileKeepsItsColumns_data();
    void existingFileKeepsItsColumns();
    void fileOfOtherColumnsIsRefused_data();
    void fileOfOtherColumnsIsRefused();
};

// The last suffix decides, in capitals or not, and a name with another suffix or none means a text
// listing. So a.csv.txt is text, and so is rows.json, since a JSON Lines listing is not one JSON
// document.
void TestRows::formatByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::newRow("txt") << "list.txt" << int(Format::Text);
    QTest::newRow("no suffix") << "list" << int(Format::Text);
    QTest::newRow("csv") << "/x/music.csv" << int(Format::Csv);
    QTest::newRow("CSV") << "MUSIC.CSV" << int(Format::Csv);
    QTest::newRow("jsonl") << "rows.jsonl" << int(Format::Jsonl);
    QTest::newRow("json is not jsonl") << "rows.json" << int(Format::Text);
    QTest::newRow("csv inside") << "a.csv.txt" << int(Format::Text);
}

void TestRows::formatByName()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QCOMPARE(int(Listing::formatFor(name)), format);
}

// Folder and rawName are the bytes as the system stores them; csv and json are the complete rows
// expected for them, line end included. The entry's number 3, the size 1234 for files and the time
// 0 come from rowBytes.
void TestRows::rowBytes_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("rawName");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("json");

    // The CSV row ends in two commas because both byte columns are empty when the text is already
    // the exact bytes; JSON keeps the two keys and gives them null.
    QTest::newRow("plain") << QByteArray("/m") << QByteArray("a.mp3") << false << true
                           << QByteArray("/m,3,a.mp3,/m/a.mp3,file,1234,1970-01-01T00:00:00+00:00,,\r\n")
                           << QByteArray(R"({"folder":"/m","number":3,"name":"a.mp3","full_path":"/m/a.mp3",)"
                                         R"("kind":"file","size":1234,"last_modified":"1970-01-01T00:00:00+00:00",)"
                                         R"("name_bytes":null,"path_bytes":null})"
                                         "\n");
    // CSV keeps the line break, the tab and the control byte raw inside the quotes and only
    // doubles the quotes, while JSON escapes each of them, so a JSON row stays on one line.
    QTest::newRow("comma, quote, line break, control")
        << QByteArray("/a,b") << QByteArray("x \"y\"\r\n\t\x01z") << false << true
        << QByteArray("\"/a,b\",3,\"x \"\"y\"\"\r\n\t\x01z\",\"/a,b/x \"\"y\"\"\r\n\t\x01z\",file,1234,"
                      "1970-01-01T00:00:00+00:00,,\r\n")
        << QByteArray(R"({"folder":"/a,b","number":3,"name":"x \"y\"\r\n\t\u0001z","full_path":"/a,b/x \"y\"\r\n\t\u0001z",)"
                      R"("kind":"file","size":1234,"last_modified":"1970-01-01T00:00:00+00:00","name_bytes":null,"path_bytes":null})"
                      "\n");
    // Line breaks to Python's splitlines and to JavaScript: C1 controls (NEL among them) and
    // the line and paragraph separators.
    QTest::newRow("C1, line and paragraph separators")
        << QByteArray("/m") << QByteArray("a\xC2\x85" "b\xC2\x9F" "c\xE2\x80\xA8" "d\xE2\x80\xA9") << false << true
        << QByteArray("/m,3,\"a\xC2\x85" "b\xC2\x9F" "c\xE2\x80\xA8" "d\xE2\x80\xA9\",\"/m/a\xC2\x85" "b\xC2\x9F"
                      "c\xE2\x80\xA8" "d\xE2\x80\xA9\",file,1234,1970-01-01T00:00:00+00:00,,\r\n")
        << QByteArray(R"({"folder":"/m","number":3,"name":"a\u0085b\u009fc\u2028d\u2029","full_path":"/m/a\u0085b\u009fc\u2028d\u2029",)"
                      R"("kind":"file","size":1234,"last_modified":"1970-01-01T00:00:00+00:00","name_bytes":null,"path_bytes":null})"
                      "\n");
    // U+00A0 follows the last C1 control, U+2027 and U+202A lie on either side of the two
    // separators, and U+2068 shares its first and last bytes with U+2028. A check that looked at
    // too few bytes, or was off by one, would quote or escape them.
    QTest::newRow("characters near those are as they are")
        << QByteArray("/m") << QByteArray("\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA\xE2\x81\xA8") << false << true
        << QByteArray("/m,3,\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA\xE2\x81\xA8,/m/\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA\xE2\x81\xA8,file,1234,"
                      "1970-01-01T00:00:00+00:00,,\r\n")
        << QByteArray("{\"folder\":\"/m\",\"number\":3,\"name\":\"\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA\xE2\x81\xA8\","
                      "\"full_path\":\"/m/\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA\xE2\x81\xA8\",\"kind\":\"file\",\"size\":1234,"
                      "\"last_modified\":\"1970-01-01T00:00:00+00:00\",\"name_bytes\":null,\"path_bytes\":null}\n");
    // Below the root the full path has one slash, not two. The backslash is plain in CSV and
    // doubled in JSON, and the emoji stays UTF-8 in both. A folder has no size even though its
    // facts are known.
    QTest::newRow("folder, backslash, wide") << QByteArray("/") << QByteArray("d\\\xC3\x84\xF0\x9F\x98\x80") << true << true
        << QByteArray("/,3,d\\\xC3\x84\xF0\x9F\x98\x80,/d\\\xC3\x84\xF0\x9F\x98\x80,folder,,1970-01-01T00:00:00+00:00,,\r\n")
        << QByteArray("{\"folder\":\"/\",\"number\":3,\"name\":\"d\\\\\xC3\x84\xF0\x9F\x98\x80\",\"full_path\":\"/d\\\\"
                      "\xC3\x84\xF0\x9F\x98\x80\",\"kind\":\"folder\",\"size\":null,"
                      "\"last_modified\":\"1970-01-01T00:00:00+00:00\",\"name_bytes\":null,\"path_bytes\":null}\n");
    // rowBytes still hands over a size of 1234 and a time of 0 here, with known set to false, so
    // this row shows that the writer leaves both out instead of writing them.
    QTest::newRow("gone before it was asked about") << QByteArray("/m") << QByteArray("gone") << false << false
        << QByteArray("/m,3,gone,/m/gone,file,,,,\r\n")
        << QByteArray(R"({"folder":"/m","number":3,"name":"gone","full_path":"/m/gone","kind":"file","size":null,"last_modified":null,)"
                      R"("name_bytes":null,"path_bytes":null})"
                      "\n");
    // The bytes as a file: URI writes them: all but letters, digits, "-._~" and "/" escaped.
    QTest::newRow("not UTF-8") << QByteArray("/m") << QByteArray("bad\xFF, 1%\xC3\x84") << false << true
        << QByteArray("/m,3,\"bad\xEF\xBF\xBD, 1%\xC3\x84\",\"/m/bad\xEF\xBF\xBD, 1%\xC3\x84\",file,1234,1970-01-01T00:00:00+00:00,"
                      "bad%FF%2C%201%25%C3%84,/m/bad%FF%2C%201%25%C3%84\r\n")
        << QByteArray("{\"folder\":\"/m\",\"number\":3,\"name\":\"bad\xEF\xBF\xBD, 1%\xC3\x84\",\"full_path\":\"/m/bad\xEF\xBF\xBD, 1%\xC3\x84\","
                      "\"kind\":\"file\",\"size\":1234,\"last_modified\":\"1970-01-01T00:00:00+00:00\","
                      "\"name_bytes\":\"bad%FF%2C%201%25%C3%84\",\"path_bytes\":\"/m/bad%FF%2C%201%25%C3%84\"}\n");
    // The name decodes, so name bytes stay empty; the path holds the folder's byte E9, so path
    // bytes are filled. The two columns are decided apart from each other.
    QTest::newRow("folder not UTF-8") << QByteArray("/caf\xE9 x") << QByteArray("plain.txt") << false << true
        << QByteArray("/caf\xEF\xBF\xBD x,3,plain.txt,/caf\xEF\xBF\xBD x/plain.txt,file,1234,1970-01-01T00:00:00+00:00,,"
                      "/caf%E9%20x/plain.txt\r\n")
        << QByteArray("{\"folder\":\"/caf\xEF\xBF\xBD x\",\"number\":3,\"name\":\"plain.txt\",\"full_path\":\"/caf\xEF\xBF\xBD x/plain.txt\","
                      "\"kind\":\"file\",\"size\":1234,\"last_modified\":\"1970-01-01T00:00:00+00:00\","
                      "\"name_bytes\":null,\"path_bytes\":\"/caf%E9%20x/plain.txt\"}\n");
}

void TestRows::rowBytes()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, rawName);
    QFETCH(bool, isFolder);
    QFETCH(bool, known);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, json);
#if defined(Q_OS_UNIX)
    const QByteArray zone = qgetenv("TZ");
    // The expected rows end their times in +00:00, so the zone must be UTC before a row is
    // written. tzset makes the C library take the new value.
    qputenv("TZ", "UTC0");
    tzset();
    const auto restore = qScopeGuard([&] { qputenv("TZ", zone); tzset(); });
#else
    // The zone is not switched on this platform, so the expected bytes hold only where local time
    // at second 0 is UTC.
    if (QDateTime::fromSecsSinceEpoch(0).offsetFromUtc() != 0)
        QSKIP("the times are written for a zone at UTC");
#endif
    RowWriter::Entry entry;
    // An entry carries its folder and name twice: as shown, where decoding turns a byte that is
    // not UTF-8 into U+FFFD, and raw. For the folder /caf, E9, space, x the shown form has EF BF
    // BD in place of E9, and the rows with bytes are those where the two differ.
    entry.folder = QString::fromUtf8(folder).toUtf8();
    entry.rawFolder = folder;
    entry.number = 3;
    entry.rawName = rawName;
    entry.name = QString::fromUtf8(rawName).toUtf8();
    entry.isFolder = isFolder;
    // In order: whether the facts are known, the size, and the time in seconds since 1970. -1 is
    // the size of an entry that has none.
    entry.facts = {known, isFolder ? -1 : 1234, 0};
    QCOMPARE(RowWriter::csvRow(entry), csv);
    QCOMPARE(RowWriter::jsonRow(entry), json);
}

void TestRows::localTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QByteArray>("written");
#if defined(Q_OS_WIN)
    // Windows' own rules: the system's time zone, which Wine takes from TZ (a POSIX rule, so no
    // time zone database is needed) when it starts a program, not when a program starts another.
    // CTest runs tst_rows once in each zone (tst_rows_zone_*); each run has the rows of its own.
    // Windows' C library writes no local time before 1970.
    const QByteArray started = startedInZone;
    // The zone must equal the run's TZ character for character, since the strings are compared and
    // not the rules they stand for.
    const auto row = [&](const char *name, const QByteArray &zone, qint64 seconds, const char *written) {
        if (zone == started)
            QTest::newRow(name) << zone << seconds << QByteArray(written);
    };
    // POSIX counts hours west of Greenwich, so CET-1 is one hour ahead of UTC. Summer time runs
    // from the last Sunday of March at 2:00 to the last Sunday of October at 3:00.
    const QByteArray berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
    // Five hours behind UTC, with summer time from the second Sunday of March to the first Sunday
    // of November, changing at 2:00, the hour POSIX takes when none is given.
    const QByteArray eastern = "EST5EDT,M3.2.0,M11.1.0";
    row("UTC", "UTC0", 1766427254, "2025-12-22T18:14:14+00:00");
    row("winter", berlin, 1766427254, "2025-12-22T19:14:14+01:00");
    row("summer", berlin, 1751374800, "2025-07-01T15:00:00+02:00");
    // This is 00:59:59 UTC, written as 01:59:59+01:00. One second later local time is
    // 03:00:00+02:00, so an offset kept one second too long would show as 02:00:00+01:00.
    row("last second before the change", berlin, 1774745999, "2026-03-29T01:59:59+01:00");
    row("first second after", berlin, 1774746000, "2026-03-29T03:00:00+02:00");
    row("west: summer", eastern, 1751374800, "2025-07-01T09:00:00-04:00");
    // The hour from 1:00 to 2:00 comes twice on this day, so local time goes from 01:59:59 back to
    // 01:00:00 and only the offset tells the two hours apart.
    row("west: last second of summer time", eastern, 1793512799, "2026-11-01T01:59:59-04:00");
    row("west: first second after", eastern, 1793512800, "2026-11-01T01:00:00-05:00");
    // 172800 is two whole days after the start of 1970, so that a zone behind UTC still has a
    // local time after 1970: midnight on 3 January less 3:30 is 20:30 on 2 January.
    row("half hours behind", "NST3:30", 172800, "1970-01-02T20:30:00-03:30");
    row("quarter hours ahead", "<+0545>-5:45", 172800, "1970-01-03T05:45:00+05:45");
    row("whole minutes, not quarters", "<+0020>-0:20", 172800, "1970-01-03T00:20:00+00:20");
    row("leap day", "UTC0", 951825600, "2000-02-29T12:00:00+00:00");
    // Started without a zone, the run has no row of its own; the empty zone in this one makes
    // localTime skip and say why.
    if (started.isEmpty())
        QTest::newRow("in zones of their own") << QByteArray() << qint64(0) << QByteArray();
#else
    // POSIX zone rules, so no time zone database is needed.
    const QByteArray berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
    // Here localTime sets TZ itself for each row, so one run goes through all the zones.
    QTest::newRow("UTC") << QByteArray("UTC0") << qint64(1766427254) << QByteArray("2025-12-22T18:14:14+00:00");
    QTest::newRow("winter") << berlin << qint64(1766427254) << QByteArray("2025-12-22T19:14:14+01:00");
    QTest::newRow("summer") << berlin << qint64(1751374800) << QByteArray("2025-07-01T15:00:00+02:00");
    QTest::newRow("last second before the change") << berlin << qint64(1774745999) << QByteArray("2026-03-29T01:59:59+01:00");
    QTest::newRow("first second after") << berlin << qint64(1774746000) << QByteArray("2026-03-29T03:00:00+02:00");
    // The sign in a POSIX rule is the reverse of the one written in the row: 3:30 means behind UTC
    // and gives -03:30, and -5:45 means ahead and gives +05:45.
    QTest::newRow("half hours behind") << QByteArray("NST3:30") << qint64(0) << QByteArray("1969-12-31T20:30:00-03:30");
    QTest::newRow("quarter hours ahead") << QByteArray("<+0545>-5:45") << qint64(0) << QByteArray("1970-01-01T05:45:00+05:45");
    // One second before 1970 must count backwards into 1969. localTime then asks for the second
    // after it, which is 0, so both sides of the start are covered.
    QTest::newRow("before 1970") << QByteArray("UTC0") << qint64(-1) << QByteArray("1969-12-31T23:59:59+00:00");
    QTest::newRow("leap day") << QByteArray("UTC0") << qint64(951825600) << QByteArray("2000-02-29T12:00:00+00:00");
    // Local mean time, as old dates in many zones have it: ISO 8601 writes no seconds in an
    // offset, so such a time is written in UTC; whole minutes stay local.
    QTest::newRow("offset with seconds, behind") << QByteArray("<-004430>0:44:30") << qint64(0) << QByteArray("1970-01-01T00:00:00Z");
    // 5:41:16 ahead has 16 seconds that +05:41 would lose, and the time read back would be 16
    // seconds off.
    QTest::newRow("offset with seconds, ahead") << QByteArray("<+054116>-5:41:16") << qint64(-1) << QByteArray("1969-12-31T23:59:59Z");
    // An offset of 20 minutes is no multiple of a quarter hour but has no seconds, so it stays
    // local.
    QTest::newRow("whole minutes, not quarters") << QByteArray("<+0020>-0:20") << qint64(0) << QByteArray("1970-01-01T00:20:00+00:20");
#endif
}

void TestRows::localTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, seconds);
    QFETCH(QByteArray, written);
#if defined(Q_OS_WIN)
    // The placeholder row of a run that was started without TZ.
    if (zone.isEmpty())
        QSKIP("each zone is a run of its own: tst_rows_zone_*");
    if (!TestUtil::isWine())
        QSKIP("the system's time zone is the machine's: Wine's follows TZ");
#else
    const QByteArray saved = qgetenv("TZ");
    // Set before the first call of localTime, so that nothing in this row is worked out under the
    // zone of the row before.
    qputenv("TZ", zone);
    tzset();
    const auto restore = qScopeGuard([&] { qputenv("TZ", saved); tzset(); });
#endif
    // New for each row: an offset remembered under one zone would be wrong under the next.
    RowWriter::Offsets offsets;
    QCOMPARE(RowWriter::localTime(seconds, &offsets), written);
    // A moment later, with the quarter hour just asked for known (across the change, too).
    const QByteArray later = RowWriter::localTime(seconds + 1, &offsets);
    // The call without offsets works the time out afresh, so a remembered offset that was kept too
    // long shows as a difference. In the Berlin change 1774745999 ends one quarter hour and
    // 1774746000, a multiple of 900, begins the next.
    QCOMPARE(later, RowWriter::localTime(seconds + 1));
    // Parsed back by Qt, the text must give the same instant, which checks that the clock time and
    // the offset belong together without relying on the writer.
    QCOMPARE(QDateTime::fromString(QString::fromLatin1(later), Qt::ISODate).toSecsSinceEpoch(), seconds + 1);
}

void TestRows::realFolderReadsBack_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("tree");
    QTest::newRow("csv, one folder") << int(Format::Csv) << false;
    QTest::newRow("csv, tree") << int(Format::Csv) << true;
    QTest::newRow("jsonl, one folder") << int(Format::Jsonl) << false;
    QTest::newRow("jsonl, tree") << int(Format::Jsonl) << true;
}

// Every field read back with a parser is what the disk says, in the order of the text listing.
void TestRows::realFolderReadsBack()
{
    QFETCH(int, format);
    QFETCH(bool, tree);
    QTemporaryDir dir;
    QTemporaryDir out;
    QVERIFY(dir.isValid() && out.isValid());
    // Names that are easy to spoil: a comma, spaces at the start and before the suffix, a
    // character outside the basic plane, and a name that itself begins with the bytes of a
    // byte-order mark, which must survive though the file's own mark is dropped.
    QStringList names = {"plain.txt", "a,b.txt", " spaced .mp3", QString::fromUtf8("\xF0\x9F\x98\x80 smile.txt"),
                         QString::fromUtf8("\xEF\xBB\xBF" "bom.txt"), QString::fromUtf8("\xC3\x84rger.txt")};
#if defined(Q_OS_UNIX)
    // Windows allows none of these characters in a file name, so they are tried on Unix alone.
    names += {"say \"hi\".txt", "two\r\nlines.txt", "tab\there.txt", QString::fromUtf8("ctl\x01.txt"), "back\\slash"};
#endif
#if defined(Q_OS_UNIX)
    const QString sub = dir.filePath(QStringLiteral("sub, \"dir\""));
#else
    const QString sub = dir.filePath(QStringLiteral("sub, dir"));
#endif
    QStringList expected;
    // Every file gets its own time, a second after the last one's, and its own size, so a row with
    // another file's facts is noticed. The sizes start at 19, the rest of 1700000000 divided by
    // 97, and the 22 files made on Unix have 19 to 40 bytes.
    qint64 when = 1700000000;
    for (const QString &folder : {sub, dir.path()}) {
        for (const QString &name : names) {
            const QString path = folder + u'/' + name;
            QVERIFY2(TestUtil::writeFile(path, QByteArray(int(when % 97), 'x')), qPrintable(path));
            // The time is set after the contents are written, since writing would move it again.
            // setFileTime needs the file open, hence the second opening.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(when++), QFileDevice::FileModificationTime));
        }
    }

    RealLists lists;
    QVERIFY(lists.dir.SetPath(dir.path()));
    const QString listing = out.filePath(format == int(Format::Csv) ? QStringLiteral("l.csv") : QStringLiteral("l.jsonl"));
    // The folders in the order their rows are expected in. The check below goes through them with
    // one running index, so the order here matters as much as the content.
    QStringList folders = {TestUtil::native(dir.path())};
    if (tree) {
        // The tree walk lists a folder below before the folder it lies in, so sub comes first.
        folders.prepend(TestUtil::native(sub));
        ListingFile file;
        QVERIFY(file.open(listing));
        // The hold is declared before the source and the walk, so it is still in force when both
        // are gone.
        FolderCache::Hold hold(lists.cache);
        DiskTreeSource source;
        TreeWalk walk(source, file);
        std::unique_ptr<RowWriter> rows;
        // The walk gets a plain pointer from setFormat, and this function stays the owner: the
        // writer has to live until ListTreePaths has returned.
        if (format == int(Format::Csv))
            rows = std::make_unique<CsvRows>(file);
        else
            rows = std::make_unique<JsonLinesRows>(file);
        walk.setFormat(rows.get());
        walk.ListTreePaths(lists.dir.Path());
        QCOMPARE(walk.entriesListed(), 2 * names.size());
        // The file is closed before it is read back, and a failure to close counts as a failed
        // listing.
        QVERIFY(file.close());
    } else {
        QVERIFY(Listing::writeListing(listing, {Listing::Mode::Names, false, Format(format)}, lists.dir, lists.files).ok);
    }

    bool ok = false;
    const QList<Row> rows = rowsIn(TestUtil::readAll(listing), Format(format), &ok);
    QVERIFY(ok);
    // Checked before the loop, which takes rows by a running index and would otherwise run past
    // the end when rows are missing.
    QCOMPARE(rows.size(), folders.size() * names.size());
    qsizetype at = 0;
    for (const QString &folder : folders) {
        QVERIFY(lists.files.SetPath(folder));
        // The file list's own names give the expected order and numbers, so the rows are held
        // against what a user of the list sees and not against the order the files were made in.
        const QStringList shown = lists.files.names();
        for (qsizetype k = 0; k < shown.size(); ++k, ++at) {
            const Row &row = rows[at];
            const QString path = folder + QDir::separator() + shown[k];
            QCOMPARE(row.folder, folder);
            QCOMPARE(row.number, k + 1);
            QCOMPARE(row.name, shown[k]);
            QCOMPARE(row.fullPath, path);
            QCOMPARE(row.kind, QStringLiteral("file"));
            QCOMPARE(row.size, QFileInfo(path).size());
            QCOMPARE(QDateTime::fromString(row.modified, Qt::ISODate).toSecsSinceEpoch(), modifiedAt(path));
            // Comparing the instant is not enough, because a time written in UTC would pass. The
            // offset must be the local one at the file's own time, which in a zone with summer
            // time need not be today's.
            QCOMPARE(QDateTime::fromString(row.modified, Qt::ISODate).offsetFromUtc(),
                     QDateTime::fromSecsSinceEpoch(modifiedAt(path)).offsetFromUtc());
            // All names here are valid UTF-8, so no row may fill the byte columns.
            QVERIFY(row.nameBytes.isEmpty() && row.pathBytes.isEmpty());
        }
    }

    // Folder names, the third listing, as rows of kind folder.
    const QString folderListing = out.filePath(format == int(Format::Csv) ? QStringLiteral("d.csv") : QStringLiteral("d.jsonl"));
    // The loop pointed the file list at the folders one by one, so the path is set anew before the
    // next listing. The files beside sub must not appear in it, which leaves one row.
    QVERIFY(lists.dir.SetPath(dir.path()));
    QVERIFY(Listing::writeListing(folderListing, {Listing::Mode::Folders, false, Format(format)}, lists.dir, lists.files).ok);
    const QList<Row> folderRows = rowsIn(TestUtil::readAll(folderListing), Format(format), &ok);
    QVERIFY(ok);
    QCOMPARE(folderRows.size(), 1);
    QCOMPARE(folderRows[0].fullPath, TestUtil::native(sub));
    QCOMPARE(folderRows[0].kind, QStringLiteral("folder"));
    QCOMPARE(folderRows[0].size, -1);
    QCOMPARE(QDateTime::fromString(folderRows[0].modified, Qt::ISODate).toSecsSinceEpoch(), modifiedAt(sub));
}

void TestRows::headerAndMarkOnlyWhenNew_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("start"); // what the first listing adds before its rows
    const QByteArray header = csvHeader + "\r\n";
    QTest::newRow("csv, new") << int(Format::Csv) << false << QByteArray() << "\xEF\xBB\xBF" + header;
    // A file that exists but is empty is treated as a new one and gets the mark and the header.
    QTest::newRow("csv, empty") << int(Format::Csv) << true << QByteArray() << "\xEF\xBB\xBF" + header;
    // The file already starts with the right header, so the listing adds its row and nothing
    // before it.
    QTest::newRow("csv, earlier rows") << int(Format::Csv) << true << "\xEF\xBB\xBF" + header + "/x,1,y,/x/y,file,0,,,\r\n"
                                       << QByteArray();
    // JSON Lines has neither a header nor a mark, so nothing comes before the rows. In the next
    // case a line with other keys is no reason to refuse the file, as other columns are in CSV.
    QTest::newRow("jsonl, new") << int(Format::Jsonl) << false << QByteArray() << QByteArray();
    QTest::newRow("jsonl, earlier rows") << int(Format::Jsonl) << true << QByteArray("{}\n") << QByteArray();
}

// Appending never changes what is there; the header and the byte-order mark come once, with a
// file that holds nothing when the listing writes to it.
void TestRows::headerAndMarkOnlyWhenNew()
{
    QFETCH(int, format);
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("a.mp3")), "abc"));
    // The listing goes into a folder below the listed one, so a.mp3 stays the one file there and
    // each listing adds one row.
    const QString listing = dir.filePath(format == int(Format::Csv) ? QStringLiteral("out/l.csv") : QStringLiteral("out/l.jsonl"));
    QVERIFY(QDir().mkpath(QFileInfo(listing).path()));
    if (exists)
        QVERIFY(TestUtil::writeFile(listing, before));

    RealLists lists;
    QVERIFY(lists.dir.SetPath(dir.path()));
    QVERIFY(Listing::writeListing(listing, {Listing::Mode::Names, false, Format(format)}, lists.dir, lists.files).ok);
    const QByteArray once = TestUtil::readAll(listing);
    QVERIFY(Listing::writeListing(listing, {Listing::Mode::Names, false, Format(format)}, lists.dir, lists.files).ok);
    const QByteArray twice = TestUtil::readAll(listing);

    // The row is cut out by length and not written down, since its time is that of a file just
    // made. The next comparison proves that what stands before it is the old content and the
    // expected start, and nothing else.
    const QByteArray row = once.mid(before.size() + start.size());
    QCOMPARE(once, before + start + row);
    QCOMPARE(twice, once + row);
    // One line end in what was cut out means one row; a header that came along unasked would make
    // it two.
    QCOMPARE(row.count(format == int(Format::Csv) ? "\r\n" : "\n"), 1);
}

void TestRows::undecodableNameKeepsItsBytes()
{
#if defined(Q_OS_UNIX)
    // The test expects a byte that is not UTF-8 to be shown as U+FFFD, and a locale such as
    // Latin-1 would decode it to a letter.
    if (QString::fromLocal8Bit("\xff") != QString(QChar::ReplacementCharacter))
        QSKIP("needs a UTF-8 locale");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    // Declared after dir, so it is destroyed first, while the temporary folder is still there.
    const TestUtil::RemovedAtEnd removed{root};
    const QByteArray raw("b\xE4r \xFF\xFE.mp3");
    // A failed open gives -1, and closing -1 fails as well, so this one check covers both calls.
    // The name goes to the system as bytes because a QString could not carry it.
    QVERIFY(::close(::open((root + '/' + raw).constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    RealLists lists;
    // Set once, before either listing is there. By the second pass l.csv lies in the same folder,
    // and the check for one row makes sure it is not listed.
    QVERIFY(lists.dir.SetPath(dir.path()));
    for (Format format : {Format::Csv, Format::Jsonl}) {
        const QString listing = dir.filePath(format == Format::Csv ? QStringLiteral("l.csv") : QStringLiteral("l.jsonl"));
        QVERIFY(Listing::writeListing(listing, {Listing::Mode::Names, false, format}, lists.dir, lists.files).ok);
        bool ok = false;
        const QList<Row> rows = rowsIn(TestUtil::readAll(listing), format, &ok);
        QVERIFY(ok);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].nameBytes, raw);
        QCOMPARE(rows[0].size, 0);
        // The folder and the name's bytes give the path back, byte for byte.
        QCOMPARE(::access((root + '/' + rows[0].nameBytes).constData(), F_OK), 0);
    }
        // A folder of such a name: in its own row, and as the folder of the rows of its files.
    const QByteArray folder = root + "/caf\xe9";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    QVERIFY(::close(::open((folder + "/in.txt").constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    const QString shown = QFile::decodeName(folder);
    // Set again after the folder was made, so that the folder list has it.
    QVERIFY(lists.dir.SetPath(dir.path()));
    QVERIFY(Listing::writeListing(dir.filePath(QStringLiteral("f.csv")), {Listing::Mode::Folders, false, Format::Csv}, lists.dir, lists.files).ok);
    bool ok = false;
    QList<Row> rows = rowsIn(TestUtil::readAll(dir.filePath(QStringLiteral("f.csv"))), Format::Csv, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 1);
    // The shown name has one U+FFFD in place of the byte E9; the byte itself is in nameBytes,
    // checked below.
    QCOMPARE(rows[0].name, QStringLiteral("caf\uFFFD"));
    QCOMPARE(rows[0].fullPath, shown);
    QCOMPARE(rows[0].nameBytes, QByteArray("caf\xe9"));
    // List(0) gives the folder's path as text, and SetPath has to find the folder on disk from it
    // although its name is not UTF-8. The row for in.txt shows that it did.
    QVERIFY(lists.dir.SetPath(lists.dir.List(0)));
    QVERIFY(Listing::writeListing(dir.filePath(QStringLiteral("g.jsonl")), {Listing::Mode::Names, false, Format::Jsonl}, lists.dir, lists.files).ok);
    rows = rowsIn(TestUtil::readAll(dir.filePath(QStringLiteral("g.jsonl"))), Format::Jsonl, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].folder, shown);
    QCOMPARE(rows[0].fullPath, shown + QStringLiteral("/in.txt"));
#else
    QSKIP("POSIX names only");
#endif
}

#if defined(Q_OS_UNIX)
namespace {

// The paths of the files (or the folders) in the folder, and with `deep` in all below it, as
// the system stores them: what rows must give back.
QSet<QByteArray> pathsIn(const QByteArray &folder, bool files, bool deep)
{
    // Goes through the folder with system calls, so no name is decoded on the way and the result
    // does not depend on the classes under test. The starting folder itself is not in the set, and
    // a folder that cannot be opened gives an empty one.
    QSet<QByteArray> paths;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return paths;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat st {};
        // lstat looks at a link and not at its target, so a link to a folder counts as a file and
        // is not entered, and a link to a folder above cannot make the walk endless.
        const bool isFolder = ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        // With files true this takes everything that is not a folder, with files false just the
        // folders.
        if (isFolder != files)
            paths.insert(path);
        if (isFolder && deep)
            paths.unite(pathsIn(path, files, deep));
    }
    ::closedir(dir);
    return paths;
}

} // namespace
#endif

void TestRows::rowGivesBackItsPath_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("tree");
    // The modes and the tree flag between them cover rows made by the tree walk and rows made from
    // the two lists. The case without tree in names mode starts inside the folder that is not
    // UTF-8.
    for (const Format format : {Format::Csv, Format::Jsonl}) {
        const char *name = format == Format::Csv ? "csv" : "jsonl";
        QTest::addRow("%s, paths, tree", name) << int(format) << int(Listing::Mode::Paths) << true;
        QTest::addRow("%s, names, tree", name) << int(format) << int(Listing::Mode::Names) << true;
        QTest::addRow("%s, names of a folder that is not UTF-8", name) << int(format) << int(Listing::Mode::Names) << false;
        QTest::addRow("%s, folders", name) << int(format) << int(Listing::Mode::Folders) << false;
    }
}

// From a row alone, a program has the exact bytes of every entry's path: in a folder whose name
// is not UTF-8 too, whether the entry's own name is or not.
void TestRows::rowGivesBackItsPath()
{
#if defined(Q_OS_UNIX)
    QFETCH(int, format);
    QFETCH(int, mode);
    QFETCH(bool, tree);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The tree gets a folder of its own inside dir, so the listing file, written beside it, does
    // not turn up among the entries.
    const QByteArray root = QFile::encodeName(dir.path()) + "/t";
    const TestUtil::RemovedAtEnd removed{root};
    const QByteArray folder = root + "/caf\xE9";
    // Parents stand before what goes into them, since mkdir makes one level. The names mix valid
    // UTF-8, invalid bytes, and an invalid name inside another.
    for (const QByteArray &made : {root, folder, folder + "/sub \xFF dir", root + "/\xC3\xA9t\xC3\xA9", root + "/1\xE9"})
        QVERIFY2(::mkdir(made.constData(), 0755) == 0, made.constData());
    for (const QByteArray &file : {folder + "/plain.txt", folder + "/d\xE9j\xE0.mp3", folder + "/sub \xFF dir/two\nlines",
                                   root + "/\xC3\xA9t\xC3\xA9/007", root + "/1\xE9/1\xE9", root + "/top.txt"})
        QVERIFY2(::close(::open(file.constData(), O_CREAT | O_WRONLY, 0644)) == 0, file.constData());

    RealLists lists;
    // A tree or a folder listing starts at the top, so it meets folders whose names decode and
    // folders whose names do not; the remaining case lists the files of caf and E9 directly.
    const QByteArray start = tree || mode == int(Listing::Mode::Folders) ? root : folder;
    QVERIFY(lists.dir.SetPath(DiskFolderList::fromBytes(start)));
    const QString listing = dir.filePath(format == int(Format::Csv) ? QStringLiteral("l.csv") : QStringLiteral("l.jsonl"));
    ListingFile out;
    QVERIFY(out.open(listing));
    FolderCache::Hold hold(lists.cache);
    Listing::writeListing(out, {Listing::Mode(mode), tree, Format(format)}, lists.dir, lists.files);
    QVERIFY(out.close());

    bool ok = false;
    const QList<Row> rows = rowsIn(TestUtil::readAll(listing), Format(format), &ok);
    QVERIFY(ok);
    QSet<QByteArray> given;
    for (const Row &row : rows) {
        struct stat st {};
        // The path taken from the row must name an entry that exists, byte for byte. The message
        // has it percent-encoded, because the raw bytes might not print.
        QVERIFY2(::lstat(row.path().constData(), &st) == 0, row.path().toPercentEncoding("/").constData());
        given.insert(row.path());
    }
    const QSet<QByteArray> expected = pathsIn(start, mode != int(Listing::Mode::Folders), tree);
    QCOMPARE(given, expected);
    // A set hides repeats, so the count is compared as well: an entry listed twice would pass the
    // comparison of the sets.
    QCOMPARE(rows.size(), expected.size());
#else
    QSKIP("POSIX names only");
#endif
}

void TestRows::bytesAreNotReadAsValues_data()
{
    QTest::addColumn<QByteArray>("rawName");
    // Hex would turn these bytes into 31e9, which reads as the number 31000000000; the pair after
    // it would become 9091. Percent-encoding gives 1%E9 and %90%91, which are no numbers.
    QTest::newRow("a digit and a byte: 31e9 in hex") << QByteArray("1\xE9");
    QTest::newRow("bytes whose hex is digits") << QByteArray("\x90\x91");
    QTest::newRow("a byte alone") << QByteArray("\xE9");
    QTest::newRow("an exponent") << QByteArray("1e\xE9");
    QTest::newRow("a date") << QByteArray("2024-01-02\xE9");
    QTest::newRow("a truth value") << QByteArray("true\xE9");
    // The name's own percent sign is escaped too, so the field is 50%E9%25 and does not end in a
    // percent sign.
    QTest::newRow("a percentage") << QByteArray("50\xE9%");
}

// Spreadsheets and data frames guess each field's type: a field that carries bytes must never
// look like a number, a date or a truth value, or the bytes are gone.
void TestRows::bytesAreNotReadAsValues()
{
    QFETCH(QByteArray, rawName);
    RowWriter::Entry entry;
    entry.folder = entry.rawFolder = "/m";
    entry.rawName = rawName;
    entry.name = QString::fromUtf8(rawName).toUtf8();
    entry.facts = {true, 1, 0};
    // The header and the row are parsed together, so the fields are found by the names of their
    // columns.
    const QList<Record> records = parseCsv(RowWriter::csvHeader() + RowWriter::csvRow(entry));
    QCOMPARE(records.size(), 2);
    for (const char *column : {"name bytes", "path bytes"}) {
        const qsizetype at = records[0].indexOf(column);
        QVERIFY2(at >= 0, column);
        const QByteArray field = records[1][at];
        bool number = false;
        field.toDouble(&number);
        QVERIFY2(!number, field.constData());
        // Base 0 goes by the prefix, so it also catches text that would pass as a hexadecimal or
        // octal number.
        field.toLongLong(&number, 0); // 0x.., 0..
        QVERIFY2(!number, field.constData());
        QVERIFY2(!field.endsWith('%'), field.constData());
        QVERIFY2(!QDateTime::fromString(QString::fromLatin1(field), Qt::ISODate).isValid(), field.constData());
        for (const char *truth : {"true", "false", "yes", "no", "on", "off"})
            QVERIFY2(field.compare(truth, Qt::CaseInsensitive) != 0, field.constData());
        // Looking unlike a value is not enough: the field must also decode to the exact bytes, so
        // leaving them out would not pass either.
        QCOMPARE(QByteArray::fromPercentEncoding(field), column == QByteArrayView("name bytes") ? rawName : "/m/" + rawName);
    }
}

void TestRows::existingFileKeepsItsColumns_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("earlier");
    // Files begun before rows carried their paths' bytes: the name's bytes in hex.
    const QByteArray earlier = "folder,number,name,full path,kind,size,last modified,name bytes\r\n";
    // 62e4722e6d7033 is the name b, E4, r.mp3 in hex, two digits to a byte, and the row stops at
    // that column.
    QTest::newRow("earlier header")
        << "\xEF\xBB\xBF" + earlier + "/m,1,b\xEF\xBF\xBDr.mp3,/m/b\xEF\xBF\xBDr.mp3,file,3,2023-11-14T22:13:20+00:00,62e4722e6d7033\r\n"
        << true;
    // chopped(2) takes off the CR LF and a bare LF is put in its place: the header has to be
    // recognised without a mark and with either line end.
    QTest::newRow("earlier header, no mark, LF") << earlier.chopped(2) + "\n" << true;
    QTest::newRow("current header") << "\xEF\xBB\xBF" + csvHeader + "\r\n" << false;
}

// A file made by an earlier version keeps its columns: its rows line up with its header, and
// what reads it goes on reading it.
void TestRows::existingFileKeepsItsColumns()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, earlier);
#if defined(Q_OS_UNIX)
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "UTC0");
    tzset();
    const auto restore = qScopeGuard([&] { qputenv("TZ", zone); tzset(); });
    // On Unix the name has a byte that is not UTF-8, so the byte columns have something to hold;
    // elsewhere the name is plain and they must stay empty.
    const QByteArray rawName = "b\xE4r.mp3";
#else
    if (QDateTime::fromSecsSinceEpoch(0).offsetFromUtc() != 0)
        QSKIP("the times are written for a zone at UTC");
    const QByteArray rawName = "bar.mp3";
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString music = dir.filePath(QStringLiteral("music"));
    QVERIFY(QDir().mkpath(music));
    const QByteArray path = QFile::encodeName(music) + '/' + rawName;
    QFile file;
#if defined(Q_OS_UNIX)
    const TestUtil::RemovedAtEnd removed{QFile::encodeName(music)};
    // The file is opened by its bytes, and QFile then takes over the descriptor, which
    // AutoCloseHandle has it close at file.close().
    QVERIFY(file.open(::open(path.constData(), O_CREAT | O_WRONLY, 0644), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
#else
    file.setFileName(QString::fromUtf8(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
#endif
    // Flushed before the time is set, or the buffered bytes would reach the file later and move
    // its time.
    QVERIFY(file.write("abc") == 3 && file.flush());
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000), QFileDevice::FileModificationTime));
    file.close();
    const QString listing = dir.filePath(QStringLiteral("l.csv"));
    QVERIFY(TestUtil::writeFile(listing, before));

    RealLists lists;
    QVERIFY(lists.dir.SetPath(music));
    QVERIFY(Listing::writeListing(listing, {Listing::Mode::Names, false, Format::Csv}, lists.dir, lists.files).ok);
    const QByteArray folder = TestUtil::native(music).toUtf8();
    const QByteArray separator = QString(QDir::separator()).toUtf8();
    const QByteArray shownName = QString::fromUtf8(rawName).toUtf8();
    // The bytes and the shown name are the same when nothing was lost in decoding, and then the
    // row writes no bytes.
    const bool same = rawName == shownName;
    QByteArray row = folder + ",1," + shownName + ',' + folder + separator + shownName + ",file,3,2023-11-14T22:13:20+00:00,";
    // Under the earlier header the last column is the name in hex, or empty. Under the current one
    // two columns follow: b%E4r.mp3 and the whole path encoded the same way with its slashes kept,
    // or both empty, which leaves just the comma between them.
    if (earlier)
        row += same ? QByteArray() : rawName.toHex();
    else
        row += same ? QByteArray(",") : rawName.toPercentEncoding() + ',' + (folder + separator + rawName).toPercentEncoding("/");
    // What was there is untouched, and the new row ends in CR LF even where the header ended in a
    // bare LF.
    QCOMPARE(TestUtil::readAll(listing), before + row + "\r\n");
}

void TestRows::fileOfOtherColumnsIsRefused_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("other columns") << QByteArray("x,y\r\n1,2\r\n");
    QTest::newRow("a text listing") << QByteArray(" music\r\n ------\r\n  1. A.Mp3\r\n");
    // All column names are right, but without a line end the first row would run on in the
    // header's own line.
    QTest::newRow("a header cut short") << QByteArray("folder,number,name,full path,kind,size,last modified,name bytes,path bytes");
    QTest::newRow("the header with a column more") << csvHeader + ",x\r\n";
    // Three bytes are not an empty file, so the header is not added as it would be for a new one,
    // and there is none to match.
    QTest::newRow("a mark alone") << QByteArray("\xEF\xBB\xBF");
}

// Rows that would not line up with a file's columns are not written: the file stays as it was,
// and the reason is told.
void TestRows::fileOfOtherColumnsIsRefused()
{
    QFETCH(QByteArray, before);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("music/a.mp3")), "abc"));
    const QString listing = dir.filePath(QStringLiteral("l.csv"));
    QVERIFY(TestUtil::writeFile(listing, before));
    RealLists lists;
    // Both ways of making a listing, of one folder and of a tree, have to refuse the file.
    for (const bool tree : {false, true}) {
        QVERIFY(lists.dir.SetPath(dir.filePath(QStringLiteral("music"))));
        const ListingResult result = Listing::writeListing(listing, {Listing::Mode::Paths, tree, Format::Csv}, lists.dir, lists.files);
        QVERIFY(!result.ok);
        QVERIFY2(result.reason.contains(u"header") && result.reason.contains(u"columns"), qPrintable(result.reason));
        // Comparing the whole file shows that nothing was written before the refusal, no mark or
        // header and no part of a row.
        QCOMPARE(TestUtil::readAll(listing), before);
    }
}

// Guiless gives the tests a QCoreApplication, so they run without a display. The moc output is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRows)
#include "tst_rows.moc"
