// Reading command text and finding its file on drive c.
#include "platform/mci/command.h"
#include "platform/mci/drive_c.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace fs = std::filesystem;

// Exercises three functions: parsing the text of a play command, mapping a drive-c path in that
// command to a host file, and choosing the host folder that serves as drive c from the
// environment.
class CommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void parsesPlay_data();
    void parsesPlay();
    void findsFile_data();
    void findsFile();
    void noFolderForDriveC();
    void locatesDriveC_data();
    void locatesDriveC();

private:
    // Holds the drive_c tree and one file beside it. It is removed when the test object is
    // destroyed.
    QTemporaryDir root_;
    // Host path of the drive_c folder, as findOnDriveC receives it and as found paths are made
    // relative to.
    fs::path driveC_;
};

void CommandsTest::initTestCase() {
    QVERIFY(root_.isValid());
    const QDir dir(root_.path());
    // The sub folder exists only so that "sub\.." has something real to step into and back out of.
    QVERIFY(dir.mkpath(QStringLiteral("drive_c/brivo-fx/sub")));
    // The files are created empty, since only their names matter here. Both.wav and BOTH.wav
    // differ only in case. top.wav sits at the drive's root, and outside.wav lies beside drive_c,
    // out of its reach.
    const QStringList files = {"drive_c/brivo-fx/comm2.wav",
                               "drive_c/brivo-fx/Both.wav",
                               QStringLiteral("drive_c/brivo-fx/\u00c9clair.wav"),
                               "drive_c/brivo-fx/BOTH.wav",
                               "drive_c/top.wav",
                               "outside.wav"};
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // encodeName turns the QString into the bytes the file system uses, so non-ASCII names in
    // std::filesystem paths match what is on disk.
    driveC_ = fs::path(QFile::encodeName(dir.filePath(QStringLiteral("drive_c"))).toStdString());
}

// The rows fix these rules: the verb matches in any case but must come first and be followed by at
// least one space; trailing spaces are dropped; quotes allow spaces and are removed; and empty or
// unbalanced quotes reject the command.
void CommandsTest::parsesPlay_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("path");

    QTest::newRow("as sent") << QByteArray("Play c:\\brivo-fx\\redalert.wav") << true
                             << QByteArray("c:\\brivo-fx\\redalert.wav");
    QTest::newRow("lower-case verb")
        << QByteArray("play c:\\a.wav") << true << QByteArray("c:\\a.wav");
    QTest::newRow("upper-case verb")
        << QByteArray("PLAY c:\\a.wav") << true << QByteArray("c:\\a.wav");
    QTest::newRow("several spaces")
        << QByteArray("Play    c:\\a.wav") << true << QByteArray("c:\\a.wav");
    QTest::newRow("quoted path with a space") << QByteArray("Play \"c:\\my sounds\\a.wav\"") << true
                                              << QByteArray("c:\\my sounds\\a.wav");
    QTest::newRow("trailing spaces")
        << QByteArray("Play c:\\a.wav  ") << true << QByteArray("c:\\a.wav");
    QTest::newRow("empty") << QByteArray("") << false << QByteArray();
    QTest::newRow("spaces only") << QByteArray("   ") << false << QByteArray();
    QTest::newRow("unknown verb") << QByteArray("Stop c:\\a.wav") << false << QByteArray();
    QTest::newRow("verb run into path") << QByteArray("Playc:\\a.wav") << false << QByteArray();
    QTest::newRow("no path") << QByteArray("Play") << false << QByteArray();
    QTest::newRow("spaces but no path") << QByteArray("Play   ") << false << QByteArray();
    QTest::newRow("empty quotes") << QByteArray("Play \"\"") << false << QByteArray();
    QTest::newRow("unbalanced quote") << QByteArray("Play \"c:\\a.wav") << false << QByteArray();
    QTest::newRow("leading space before verb")
        << QByteArray(" Play c:\\a.wav") << false << QByteArray();
}

// The path is compared only when the command is accepted, since a rejected command yields an empty
// optional.
void CommandsTest::parsesPlay() {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, path);
    const std::optional<std::string> parsed = mci::parsePlayCommand(text.toStdString());
    QCOMPARE(parsed.has_value(), accepted);
    if (accepted)
        QCOMPARE(QByteArray::fromStdString(*parsed), path);
}

// Each path component matches without regard to case, but an exact match wins. When several names
// fold alike and none is exact, the smallest in byte order wins: "BOTH.wav" comes before
// "Both.wav" because 'O' (0x4F) < 'o' (0x6F).
void CommandsTest::findsFile_data() {
    QTest::addColumn<QByteArray>("commandPath");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("found"); // relative to drive c

    QTest::newRow("exact") << QByteArray("c:\\brivo-fx\\comm2.wav") << int(mci::Ok)
                           << "brivo-fx/comm2.wav";
    QTest::newRow("asked in capitals")
        << QByteArray("c:\\brivo-fx\\COMM2.wav") << int(mci::Ok) << "brivo-fx/comm2.wav";
    QTest::newRow("every component in other case")
        << QByteArray("C:\\BRIVO-FX\\Comm2.WAV") << int(mci::Ok) << "brivo-fx/comm2.wav";
    QTest::newRow("two files differing in case, first")
        << QByteArray("c:\\brivo-fx\\Both.wav") << int(mci::Ok) << "brivo-fx/Both.wav";
    QTest::newRow("two files differing in case, second")
        << QByteArray("c:\\brivo-fx\\BOTH.wav") << int(mci::Ok) << "brivo-fx/BOTH.wav";
    QTest::newRow("two files, neither exact: first in byte order")
        << QByteArray("c:\\brivo-fx\\both.wav") << int(mci::Ok) << "brivo-fx/BOTH.wav";
    // Command text is 8-bit local text (UTF-8 here); names compare as the characters it spells.
    QTest::newRow("non-ASCII name") << QStringLiteral("c:\\brivo-fx\\\u00c9clair.wav").toLocal8Bit()
                                    << int(mci::Ok) << QStringLiteral("brivo-fx/\u00c9clair.wav");
    QTest::newRow("non-ASCII name in other case")
        << QStringLiteral("c:\\brivo-fx\\\u00e9CLAIR.WAV").toLocal8Bit() << int(mci::Ok)
        << QStringLiteral("brivo-fx/\u00c9clair.wav");
    // A lone 0xC9 byte is not valid UTF-8, so it spells no character that could match É.
    QTest::newRow("non-ASCII name in another 8-bit encoding") << QByteArray("c:\\brivo-fx\\\xc9"
                                                                            "clair.wav")
                                                              << int(mci::FileNotFound) << "";
    // Forward slashes also separate components, and a doubled separator is one separator.
    QTest::newRow("slashes") << QByteArray("c:/brivo-fx/comm2.wav") << int(mci::Ok)
                             << "brivo-fx/comm2.wav";
    QTest::newRow("doubled backslash")
        << QByteArray("c:\\brivo-fx\\\\comm2.wav") << int(mci::Ok) << "brivo-fx/comm2.wav";
    QTest::newRow("dot") << QByteArray("c:\\.\\brivo-fx\\.\\comm2.wav") << int(mci::Ok)
                         << "brivo-fx/comm2.wav";
    // "." is skipped and ".." drops the component before it.
    QTest::newRow("dot-dot inside")
        << QByteArray("c:\\brivo-fx\\sub\\..\\comm2.wav") << int(mci::Ok) << "brivo-fx/comm2.wav";
    // At the drive's root, ".." has nothing to drop, so the path cannot climb out. This is why
    // outside.wav, which exists beside drive_c, is not found.
    QTest::newRow("dot-dot at the root stays at the root")
        << QByteArray("c:\\..\\..\\top.wav") << int(mci::Ok) << "top.wav";
    QTest::newRow("dot-dot cannot reach beside the drive")
        << QByteArray("c:\\..\\outside.wav") << int(mci::FileNotFound) << "";
    QTest::newRow("missing file") << QByteArray("c:\\brivo-fx\\missing.wav")
                                  << int(mci::FileNotFound) << "";
    QTest::newRow("missing folder")
        << QByteArray("c:\\nowhere\\comm2.wav") << int(mci::FileNotFound) << "";
    // A component that names a file cannot be entered as a folder, so the lookup reports the file
    // as missing.
    QTest::newRow("file used as a folder")
        << QByteArray("c:\\brivo-fx\\comm2.wav\\x.wav") << int(mci::FileNotFound) << "";
    // Any drive but c, and a path with no drive letter, are InvalidPath rather than FileNotFound.
    QTest::newRow("other drive") << QByteArray("d:\\brivo-fx\\comm2.wav") << int(mci::InvalidPath)
                                 << "";
    QTest::newRow("no drive") << QByteArray("\\brivo-fx\\comm2.wav") << int(mci::InvalidPath) << "";
}

// Statuses are compared as ints. A found path is made relative to drive c, written with forward
// slashes by generic_string, and decoded back to a QString so the non-ASCII rows compare as text.
void CommandsTest::findsFile() {
    QFETCH(QByteArray, commandPath);
    QFETCH(int, status);
    QFETCH(QString, found);
    const mci::HostFile file = mci::findOnDriveC(commandPath.toStdString(), driveC_);
    QCOMPARE(int(file.status), status);
    if (status == mci::Ok)
        QCOMPARE(QFile::decodeName(QByteArray::fromStdString(
                     file.path.lexically_relative(driveC_).generic_string())),
                 found);
}

// With no drive-c folder, even a well-formed c: path is FileNotFound, not InvalidPath.
void CommandsTest::noFolderForDriveC() {
    QCOMPARE(int(mci::findOnDriveC("c:\\brivo-fx\\comm2.wav", {}).status), int(mci::FileNotFound));
}

// Order of lookup: ORVANE_DRIVE_C as given, whether or not it exists. Then
// orvane-sound-modual/drive_c under XDG_DATA_HOME, then under each XDG_DATA_DIRS entry in turn. In
// the third row, emptyhome and dirs0 lack the folder, and dirs2 is listed before dirs1, so dirs2
// wins.
void CommandsTest::locatesDriveC_data() {
    // Folders below the temporary root; an empty value leaves the variable unset.
    QTest::addColumn<QString>("forced");
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QString>("dataDirs");
    QTest::addColumn<QString>("expected");

    QTest::newRow("forced folder wins, even when missing") << "forced"
                                                           << "home"
                                                           << "dirs1:dirs2"
                                                           << "forced";
    QTest::newRow("data home first") << ""
                                     << "home"
                                     << "dirs1:dirs2"
                                     << "home/orvane-sound-modual/drive_c";
    QTest::newRow("first data dir that has it") << ""
                                                << "emptyhome"
                                                << "dirs0:dirs2:dirs1"
                                                << "dirs2/orvane-sound-modual/drive_c";
}

void CommandsTest::locatesDriveC() {
    QFETCH(QString, forced);
    QFETCH(QString, dataHome);
    QFETCH(QString, dataDirs);
    QFETCH(QString, expected);
    // A fresh folder per row, so rows do not see each other's folders.
    QTemporaryDir env;
    QVERIFY(env.isValid());
    const QDir dir(env.path());
    // Only home, dirs1 and dirs2 get a drive_c; emptyhome, dirs0 and forced are never created.
    for (const char* has : {"home", "dirs1", "dirs2"})
        QVERIFY(dir.mkpath(QString::fromLatin1(has) + "/orvane-sound-modual/drive_c"));
    // Turns each colon-separated entry into an absolute path under the row's folder. Empty parts
    // are skipped, so "" stays empty.
    auto absolute = [&](const QString& list) {
        QStringList entries = list.split(u':', Qt::SkipEmptyParts);
        for (QString& entry : entries)
            entry = dir.filePath(entry);
        return entries.join(u':').toLocal8Bit();
    };
    // The caller's values are restored before the comparison. A failing QCOMPARE returns from the
    // function, and the environment must not stay changed for later rows and tests.
    const QByteArray saved[] = {qgetenv("ORVANE_DRIVE_C"), qgetenv("XDG_DATA_HOME"),
                                qgetenv("XDG_DATA_DIRS")};
    qputenv("ORVANE_DRIVE_C", absolute(forced));
    qputenv("XDG_DATA_HOME", absolute(dataHome));
    qputenv("XDG_DATA_DIRS", absolute(dataDirs));
    // driveCFolder reads the variables when called, so it must run while the row's values are in
    // place.
    const fs::path folder = mci::driveCFolder();
    qputenv("ORVANE_DRIVE_C", saved[0]);
    qputenv("XDG_DATA_HOME", saved[1]);
    qputenv("XDG_DATA_DIRS", saved[2]);
    QCOMPARE(QString::fromStdString(folder.string()), dir.filePath(expected));
}

// Runs the test slots without creating a GUI application.
QTEST_GUILESS_MAIN(CommandsTest)
#include "tst_mci_commands.moc"
