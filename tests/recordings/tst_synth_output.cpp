// The synthesiser is deterministic: every run writes the same bytes, and the build's sound
// folder holds exactly what it writes.

#include "recordings/recording_names.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The synthesiser program path and the build's sound folder are macros supplied by the build; each
// becomes a QString once.
const QString synthProgram = QStringLiteral(ORVANE_SYNTH);
const QString soundDir = QStringLiteral(ORVANE_SOUND_DIR);

// Returns the program's exit code, or -1 when it runs past 60 seconds or does not exit normally,
// so a hang or crash never compares equal to 0 or 1.
int runSynth(const QString& folder) {
    QProcess synth;
    synth.start(synthProgram, {folder});
    if (!synth.waitForFinished(60000) || synth.exitStatus() != QProcess::NormalExit)
        return -1;
    return synth.exitCode();
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorted so the list can be compared with the sorted expected names whatever order the directory
// listing gives.
QStringList wavFilesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList({"*.wav"}, QDir::Files);
    names.sort();
    return names;
}

} // namespace

class TestSynthOutput : public QObject {
    Q_OBJECT

private slots:
    void writesTheSameBytesEveryRun();
    void failsWhenItCannotWrite();
};

void TestSynthOutput::writesTheSameBytesEveryRun() {
    QTemporaryDir first, second;
    QVERIFY(first.isValid() && second.isValid());
    QCOMPARE(runSynth(first.path()), 0);
    QCOMPARE(runSynth(second.path()), 0);

    QStringList expected = recordingNames;
    expected.sort();
    QCOMPARE(wavFilesIn(first.path()), expected);
    QCOMPARE(wavFilesIn(second.path()), expected);
    for (const QString& name : recordingNames) {
        const QByteArray bytes = contentsOf(first.filePath(name));
        // contentsOf returns an empty array when a file cannot be opened, so a missing file fails
        // here as well as one of 44 bytes or fewer.
        QVERIFY2(bytes.size() > 44, qPrintable(name));
        QVERIFY2(bytes == contentsOf(second.filePath(name)), qPrintable(name + " differs"));
        // Each generated file must match the one in the build's sound folder byte for byte, not
        // only the file from the other run.
        QVERIFY2(bytes == contentsOf(soundDir + "/" + name),
                 qPrintable(name + " differs from the build's sound folder"));
    }
}

void TestSynthOutput::failsWhenItCannotWrite() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notAFolder = dir.filePath("plain-file");
    QFile file(notAFolder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A regular file sits where the folder's parent would be, so creating the folder must fail and
    // the program must exit with 1, the code it returns on an exception.
    QCOMPARE(runSynth(notAFolder + "/sounds"), 1);
}

QTEST_GUILESS_MAIN(TestSynthOutput)
#include "tst_synth_output.moc"
