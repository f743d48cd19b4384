// SPDX-License-Identifier: GPL-3.0-or-later
// Rows for spreadsheets and programs: the bytes of a row, local times with their offsets, and
// real folders listed as CSV and JSON Lines, read back with a CSV parser and Qt's JSON reader.
#include "DiskFileList.h"
#include "DiskFolderList.h"
#include "FolderCache.h"
#include "ListingChoice.h"
#include "ListingFile.h"
#include "ListingRows.h"
#include "TestUtil.h"
#include "DiskTreeSource.h"
#include "TreeListings.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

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
    const QByteArray zone = qgetenv("TZ");
    if (!zone.isEmpty()) {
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
    QList<Record> records;
    Record record;
    QByteArray field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= n)
                    return {};
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field.append('"');
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    field.append(text[i]);
                }
            }
        } else {
            while (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n' && text[i] != '"')
                field.append(text[i++]);
        }
        if (i < n && text[i] == ',') {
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

struct RealLists
{
    FolderCache cache;
    DiskFolderList dir{cache, nullptr};
    DiskFileList files{cache, nullptr};
    RealLists() { files.follow(&dir); }
};

qint64 modifiedAt(const QString &path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

// What a row says, by column, from either format.
struct Row
{
    QString folder, name, fullPath, kind, modified;
    qint64 number = 0, size = -1;
    QByteArray nameBytes;
};

QList<Row> csvRows(const QByteArray &bytes, bool *ok)
{
    QList<Row> rows;
    const QList<Record> records = parseCsv(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    *ok = !records.isEmpty() && records.first() == QByteArray("folder,number,name,full path,kind,size,last modified,name bytes").split(',');
    for (const Record &r : records.mid(1)) {
        *ok = *ok && r.size() == 8;
        if (r.size() != 8)
            break;
        rows.append({QString::fromUtf8(r[0]), QString::fromUtf8(r[2]), QString::fromUtf8(r[3]), QString::fromUtf8(r[4]),
                     QString::fromUtf8(r[6]), r[1].toLongLong(), r[5].isEmpty() ? -1 : r[5].toLongLong(),
                     QByteArray::fromHex(r[7])});
    }
    return rows;
}

QList<Row> jsonRows(const QByteArray &bytes, bool *ok)
{
    QList<Row> rows;
    *ok = bytes.endsWith('\n') && !bytes.contains('\r');
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        *ok = *ok && error.error == QJsonParseError::NoError && document.isObject();
        const QJsonObject o = document.object();
        rows.append({o[u"folder"].toString(), o[u"name"].toString(), o[u"full_path"].toString(), o[u"kind"].toString(),
                     o[u"last_modified"].toString(), o[u"number"].toInteger(),
                     o[u"size"].isNull() ? -1 : o[u"size"].toInteger(),
                     QByteArray::fromHex(o[u"name_bytes"].toString().toLatin1())});
    }
    return rows;
}

QList<Row> rowsIn(const QByteArray &bytes, Format format, bool *ok)
{
    return format == Format::Csv ? csvRows(bytes, ok) : jsonRows(bytes, ok);
}

} // namespace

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
};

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

void TestRows::rowBytes_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("rawName");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("plain") << QByteArray("/m") << QByteArray("a.mp3") << false << true
                           << QByteArray("/m,3,a.mp3,/m/a.mp3,file,1234,1970-01-01T00:00:00+00:00,\r\n")
                           << QByteArray(R"({"folder":"/m","number":3,"name":"a.mp3","full_path":"/m/a.mp3",)"
                                         R"("kind":"file","size":1234,"last_modified":"1970-01-01T00:00:00+00:00"})"
                                         "\n");
    QTest::newRow("comma, quote, line break, control")
        << QByteArray("/a,b") << QByteArray("x \"y\"\r\n\t\x01z") << false << true
        << QByteArray("\"/a,b\",3,\"x \"\"y\"\"\r\n\t\x01z\",\"/a,b/x \"\"y\"\"\r\n\t\x01z\",file,1234,"
                      "1970-01-01T00:00:00+00:00,\r\n")
        << QByteArray(R"({"folder":"/a,b","number":3,"name":"x \"y\"\r\n\t\u0001z","full_path":"/a,b/x \"y\"\r\n\t\u0001z",)"
                      R"("kind":"file","size":1234,"last_modified":"1970-01-01T00:00:00+00:00"})"
                      "\n");
    QTest::newRow("folder, backslash, wide") << QByteArray("/") << QByteArray("d\\\xC3\x84\xF0\x9F\x98\x80") << true << true
        << QByteArray("/,3,d\\\xC3\x84\xF0\x9F\x98\x80,/d\\\xC3\x84\xF0\x9F\x98\x80,folder,,1970-01-01T00:00:00+00:00,\r\n")
        << QByteArray("{\"folder\":\"/\",\"number\":3,\"name\":\"d\\\\\xC3\x84\xF0\x9F\x98\x80\",\"full_path\":\"/d\\\\"
                      "\xC3\x84\xF0\x9F\x98\x80\",\"kind\":\"folder\",\"size\":null,"
                      "\"last_modified\":\"1970-01-01T00:00:00+00:00\"}\n");
    QTest::newRow("gone before it was asked about") << QByteArray("/m") << QByteArray("gone") << false << false
        << QByteArray("/m,3,gone,/m/gone,file,,,\r\n")
        << QByteArray(R"({"folder":"/m","number":3,"name":"gone","full_path":"/m/gone","kind":"file","size":null,"last_modified":null})"
                      "\n");
    QTest::newRow("not UTF-8") << QByteArray("/m") << QByteArray("bad\xFF") << false << true
        << QByteArray("/m,3,bad\xEF\xBF\xBD,/m/bad\xEF\xBF\xBD,file,1234,1970-01-01T00:00:00+00:00,626164ff\r\n")
        << QByteArray("{\"folder\":\"/m\",\"number\":3,\"name\":\"bad\xEF\xBF\xBD\",\"full_path\":\"/m/bad\xEF\xBF\xBD\","
                      "\"kind\":\"file\",\"size\":1234,\"last_modified\":\"1970-01-01T00:00:00+00:00\","
                      "\"name_bytes\":\"626164ff\"}\n");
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
    qputenv("TZ", "UTC0");
    tzset();
    const auto restore = qScopeGuard([&] { qputenv("TZ", zone); tzset(); });
#else
    if (QDateTime::fromSecsSinceEpoch(0).offsetFromUtc() != 0)
        QSKIP("the times are written for a zone at UTC");
#endif
    RowWriter::Entry entry;
    entry.folder = folder;
    entry.number = 3;
    entry.rawName = rawName;
    entry.name = QString::fromUtf8(rawName).toUtf8();
    entry.isFolder = isFolder;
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
    const auto row = [&](const char *name, const QByteArray &zone, qint64 seconds, const char *written) {
        if (zone == started)
            QTest::newRow(name) << zone << seconds << QByteArray(written);
    };
    const QByteArray berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
    const QByteArray eastern = "EST5EDT,M3.2.0,M11.1.0";
    row("UTC", "UTC0", 1766427254, "2025-12-22T18:14:14+00:00");
    row("winter", berlin, 1766427254, "2025-12-22T19:14:14+01:00");
    row("summer", berlin, 1751374800, "2025-07-01T15:00:00+02:00");
    row("last second before the change", berlin, 1774745999, "2026-03-29T01:59:59+01:00");
    row("first second after", berlin, 1774746000, "2026-03-29T03:00:00+02:00");
    row("west: summer", eastern, 1751374800, "2025-07-01T09:00:00-04:00");
    row("west: last second of summer time", eastern, 1793512799, "2026-11-01T01:59:59-04:00");
    row("west: first second after", eastern, 1793512800, "2026-11-01T01:00:00-05:00");
    row("half hours behind", "NST3:30", 172800, "1970-01-02T20:30:00-03:30");
    row("quarter hours ahead", "<+0545>-5:45", 172800, "1970-01-03T05:45:00+05:45");
    row("whole minutes, not quarters", "<+0020>-0:20", 172800, "1970-01-03T00:20:00+00:20");
    row("leap day", "UTC0", 951825600, "2000-02-29T12:00:00+00:00");
    if (started.isEmpty())
        QTest::newRow("in zones of their own") << QByteArray() << qint64(0) << QByteArray();
#else
    // POSIX zone rules, so no time zone database is needed.
    const QByteArray berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
    QTest::newRow("UTC") << QByteArray("UTC0") << qint64(1766427254) << QByteArray("2025-12-22T18:14:14+00:00");
    QTest::newRow("winter") << berlin << qint64(1766427254) << QByteArray("2025-12-22T19:14:14+01:00");
    QTest::newRow("summer") << berlin << qint64(1751374800) << QByteArray("2025-07-01T15:00:00+02:00");
    QTest::newRow("last second before the change") << berlin << qint64(1774745999) << QByteArray("2026-03-29T01:59:59+01:00");
    QTest::newRow("first second after") << berlin << qint64(1774746000) << QByteArray("2026-03-29T03:00:00+02:00");
    QTest::newRow("half hours behind") << QByteArray("NST3:30") << qint64(0) << QByteArray("1969-12-31T20:30:00-03:30");
    QTest::newRow("quarter hours ahead") << QByteArray("<+0545>-5:45") << qint64(0) << QByteArray("1970-01-01T05:45:00+05:45");
    QTest::newRow("before 1970") << QByteArray("UTC0") << qint64(-1) << QByteArray("1969-12-31T23:59:59+00:00");
    QTest::newRow("leap day") << QByteArray("UTC0") << qint64(951825600) << QByteArray("2000-02-29T12:00:00+00:00");
    // Local mean time, as old dates in many zones have it: ISO 8601 writes no seconds in an
    // offset, so such a time is written in UTC; whole minutes stay local.
    QTest::newRow("offset with seconds, behind") << QByteArray("<-004430>0:44:30") << qint64(0) << QByteArray("1970-01-01T00:00:00Z");
    QTest::newRow("offset with seconds, ahead") << QByteArray("<+054116>-5:41:16") << qint64(-1) << QByteArray("1969-12-31T23:59:59Z");
    QTest::newRow("whole minutes, not quarters") << QByteArray("<+0020>-0:20") << qint64(0) << QByteArray("1970-01-01T00:20:00+00:20");
#endif
}

void TestRows::localTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, seconds);
    QFETCH(QByteArray, written);
#if defined(Q_OS_WIN)
    if (zone.isEmpty())
        QSKIP("each zone is a run of its own: tst_rows_zone_*");
    if (!TestUtil::isWine())
        QSKIP("the system's time zone is the machine's: Wine's follows TZ");
#else
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    const auto restore = qScopeGuard([&] { qputenv("TZ", saved); tzset(); });
#endif
    RowWriter::Offsets offsets;
    QCOMPARE(RowWriter::localTime(seconds, &offsets), written);
    // A moment later, with the quarter hour just asked for known (across the change, too).
    const QByteArray later = RowWriter::localTime(seconds + 1, &offsets);
    QCOMPARE(later, RowWriter::localTime(seconds + 1));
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
    QStringList names = {"plain.txt", "a,b.txt", " spaced .mp3", QString::fromUtf8("\xF0\x9F\x98\x80 smile.txt"),
                         QString::fromUtf8("\xEF\xBB\xBF" "bom.txt"), QString::fromUtf8("\xC3\x84rger.txt")};
#if defined(Q_OS_UNIX)
    names += {"say \"hi\".txt", "two\r\nlines.txt", "tab\there.txt", QString::fromUtf8("ctl\x01.txt"), "back\\slash"};
#endif
#if defined(Q_OS_UNIX)
    const QString sub = dir.filePath(QStringLiteral("sub, \"dir\""));
#else
    const QString sub = dir.filePath(QStringLiteral("sub, dir"));
#endif
    QStringList expected;
    qint64 when = 1700000000;
    for (const QString &folder : {sub, dir.path()}) {
        for (const QString &name : names) {
            const QString path = folder + u'/' + name;
            QVERIFY2(TestUtil::writeFile(path, QByteArray(int(when % 97), 'x')), qPrintable(path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(when++), QFileDevice::FileModificationTime));
        }
    }

    RealLists lists;
    QVERIFY(lists.dir.SetPath(dir.path()));
    const QString listing = out.filePath(format == int(Format::Csv) ? QStringLiteral("l.csv") : QStringLiteral("l.jsonl"));
    QStringList folders = {TestUtil::native(dir.path())};
    if (tree) {
        folders.prepend(TestUtil::native(sub));
        ListingFile file;
        QVERIFY(file.open(listing));
        FolderCache::Hold hold(lists.cache);
        DiskTreeSource source;
        TreeWalk walk(source, file);
        RowWriter rows(file, Format(format));
        walk.setRows(&rows);
        walk.ListTreePaths(lists.dir.Path());
        QCOMPARE(walk.entriesListed(), 2 * names.size());
        QVERIFY(file.close());
    } else {
        QVERIFY(Listing::writeListing(listing, {Listing::Mode::Names, false, Format(format)}, lists.dir, lists.files).ok);
    }

    bool ok = false;
    const QList<Row> rows = rowsIn(TestUtil::readAll(listing), Format(format), &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), folders.size() * names.size());
    qsizetype at = 0;
    for (const QString &folder : folders) {
        QVERIFY(lists.files.SetPath(folder));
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
            QCOMPARE(QDateTime::fromString(row.modified, Qt::ISODate).offsetFromUtc(),
                     QDateTime::fromSecsSinceEpoch(modifiedAt(path)).offsetFromUtc());
            QVERIFY(row.nameBytes.isEmpty());
        }
    }

    // Folder names, the third listing, as rows of kind folder.
    const QString folderListing = out.filePath(format == int(Format::Csv) ? QStringLiteral("d.csv") : QStringLiteral("d.jsonl"));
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
    const QByteArray header = "folder,number,name,full path,kind,size,last modified,name bytes\r\n";
    QTest::newRow("csv, new") << int(Format::Csv) << false << QByteArray() << "\xEF\xBB\xBF" + header;
    QTest::newRow("csv, empty") << int(Format::Csv) << true << QByteArray() << "\xEF\xBB\xBF" + header;
    QTest::newRow("csv, earlier rows") << int(Format::Csv) << true << QByteArray("x,y\r\n\xFF") << QByteArray();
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

    const QByteArray row = once.mid(before.size() + start.size());
    QCOMPARE(once, before + start + row);
    QCOMPARE(twice, once + row);
    QCOMPARE(row.count(format == int(Format::Csv) ? "\r\n" : "\n"), 1);
}

void TestRows::undecodableNameKeepsItsBytes()
{
#if defined(Q_OS_UNIX)
    if (QString::fromLocal8Bit("\xff") != QString(QChar::ReplacementCharacter))
        QSKIP("needs a UTF-8 locale");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    const TestUtil::RemovedAtEnd removed{root};
    const QByteArray raw("b\xE4r \xFF\xFE.mp3");
    QVERIFY(::close(::open((root + '/' + raw).constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    RealLists lists;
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
    QVERIFY(lists.dir.SetPath(dir.path()));
    QVERIFY(Listing::writeListing(dir.filePath(QStringLiteral("f.csv")), {Listing::Mode::Folders, false, Format::Csv}, lists.dir, lists.files).ok);
    bool ok = false;
    QList<Row> rows = rowsIn(TestUtil::readAll(dir.filePath(QStringLiteral("f.csv"))), Format::Csv, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].name, QStringLiteral("caf\uFFFD"));
    QCOMPARE(rows[0].fullPath, shown);
    QCOMPARE(rows[0].nameBytes, QByteArray("caf\xe9"));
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

QTEST_GUILESS_MAIN(TestRows)
#include "tst_rows.moc"
