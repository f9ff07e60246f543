/*
 * Tests the sound cue player and the table of recordings it plays. A CuePlayer is built around a
 * callback that receives each command string and returns a status, and these tests pass lambdas
 * that record or count the calls instead of playing anything. The remaining cases cross-check the
 * recording table against the shared sound-button cases and against the files in the build's sound
 * folder.
 */
#include "sound/cue_player.h"
#include "sound/recordings.h"
#include "support/console_cases.h"

#include <QDir>

#include <QSet>
#include <QTest>

class CuePlayerTest : public QObject {
    Q_OBJECT
private slots:
    void sendsOnePlayCommand_data();
    void sendsOnePlayCommand();
    void failedPlayIsDropped();
    void recordingTableNamesEachFileOnce();
    void buttonsPlayExactlyTheTabledRecordings();
    void soundFolderHoldsEveryRecording();
};

void CuePlayerTest::sendsOnePlayCommand_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("command");
    // Each expected command is a fixed folder path followed by the file name with its letter case
    // unchanged.
    QTest::newRow("lower case") << "redalert.wav" << QByteArray("Play c:\\brivo-fx\\redalert.wav");
    QTest::newRow("upper case kept") << "COMM2.wav" << QByteArray("Play c:\\brivo-fx\\COMM2.wav");
    QTest::newRow("mixed digits") << "AMBBRDG8.wav"
                                  << QByteArray("Play c:\\brivo-fx\\AMBBRDG8.wav");
}

void CuePlayerTest::sendsOnePlayCommand() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, command);
    QList<QByteArray> sent;
    // Declared const, so play must be callable on a const player.
    const sound::CuePlayer cues([&](const char* text) {
        sent.append(QByteArray(text));
        return std::int16_t{0};
    });
    cues.play(fileName);
    QCOMPARE(sent, QList<QByteArray>{command});
    // Playing the same name again sends the command again rather than being suppressed.
    cues.play(fileName);
    QCOMPARE(sent, (QList<QByteArray>{command, command}));
}

void CuePlayerTest::failedPlayIsDropped() {
    int calls = 0;
    const sound::CuePlayer cues([&](const char*) {
        ++calls;
        // A non-zero status stands in here for a failed play.
        return std::int16_t{2};
    });
    cues.play(QStringLiteral("missing.wav"));
    cues.play(QStringLiteral("missing.wav"));
    QCOMPARE(calls, 2); // no retry, no refusal after a failure
}

void CuePlayerTest::recordingTableNamesEachFileOnce() {
    QSet<QString> seen;
    for (const sound::Recording& r : sound::recordings) {
        // Keys are lower-cased, so two entries that differ only in letter case count as
        // duplicates.
        const QString key = QString::fromLatin1(r.fileName).toLower();
        QVERIFY2(!seen.contains(key), r.fileName);
        seen.insert(key);
        QVERIFY(key.endsWith(QLatin1String(".wav")));
        // An alternative spelling may differ from fileName only in letter case.
        if (r.otherSpelling)
            QCOMPARE(QString::fromLatin1(r.otherSpelling).toLower(), key);
    }
}

void CuePlayerTest::buttonsPlayExactlyTheTabledRecordings() {
    QSet<QString> spellings, played;
    for (const sound::Recording& r : sound::recordings) {
        spellings << QString::fromLatin1(r.fileName);
        if (r.otherSpelling)
            spellings << QString::fromLatin1(r.otherSpelling);
    }
    // Each button's name must match a tabled spelling exactly, case included, and afterwards every
    // tabled recording must be played by at least one button, compared without regard to case.
    for (const support::SoundButtonCase& c : support::soundButtonCases()) {
        // Blank buttons have no file and are skipped.
        if (!c.plays)
            continue;
        QVERIFY2(spellings.contains(QString::fromLatin1(c.plays)), c.plays);
        played << QString::fromLatin1(c.plays).toLower();
    }
    for (const sound::Recording& r : sound::recordings)
        QVERIFY2(played.contains(QString::fromLatin1(r.fileName).toLower()), r.fileName);
}

void CuePlayerTest::soundFolderHoldsEveryRecording() {
    const QDir folder(QStringLiteral(ORVANE_SOUND_DIR));
    for (const sound::Recording& r : sound::recordings)
        QVERIFY2(folder.exists(QString::fromLatin1(r.fileName)), r.fileName);
}

QTEST_APPLESS_MAIN(CuePlayerTest)
#include "tst_cue_player.moc"
