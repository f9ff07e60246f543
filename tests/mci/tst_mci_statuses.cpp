// Statuses that come from the sound output's side of a play, through a fake output.
#include "fake_output.h"
#include "mci/wav_fixtures.h"
#include "platform/mci/session.h"

#include <QTemporaryDir>
#include <QtTest>

namespace fs = std::filesystem;

namespace {
const char* const play = "Play c:\\brivo-fx\\tone.wav";
}

class StatusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fullQueueHasItsOwnStatusAndLine();

private:
    mci::Session makeSession(FakeOutput*& output) {
        auto made = std::make_unique<FakeOutput>();
        output = made.get();
        return mci::Session(std::move(made), [this] { return driveC_; });
    }

    QTemporaryDir root_;
    fs::path driveC_;
};

void StatusTest::initTestCase() {
    QVERIFY(root_.isValid());
    QVERIFY(QDir(root_.path()).mkpath(QStringLiteral("drive_c/brivo-fx")));
    driveC_ = fs::path(root_.filePath(QStringLiteral("drive_c")).toStdString());
    QVERIFY(fixtures::writeSamples(root_.filePath(QStringLiteral("drive_c/brivo-fx/tone.wav")),
                                   std::vector<float>(960, 0.25f)));
}

// Plays faster than the output takes them: the one that does not fit says so, and only once.
void StatusTest::fullQueueHasItsOwnStatusAndLine() {
    FakeOutput* output = nullptr;
    mci::Session session = makeSession(output);
    std::int16_t status = mci::Ok;
    int accepted = 0;
    const QString said = fixtures::captureStderr([&] {
        while (status == mci::Ok && accepted < 1000) {
            status = session.execute(play);
            accepted += status == mci::Ok;
        }
        session.execute(play);
    });
    QCOMPARE(status, std::int16_t(mci::QueueFull));
    QVERIFY(accepted > 0);
    QCOMPARE(said.count(QLatin1Char('\n')), 1);
    QVERIFY2(said.contains(QLatin1String("faster than the sound output")), qPrintable(said));
    output->pull(1); // the output catches up
    QCOMPARE(session.execute(play), std::int16_t(mci::Ok));
}

QTEST_GUILESS_MAIN(StatusTest)
#include "tst_mci_statuses.moc"
