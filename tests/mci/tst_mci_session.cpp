// Commands end to end, short of the sound server: statuses, decoding off the caller's thread,
// the cache, reports and the trace.
#include "fake_output.h"
#include "mci/wav_fixtures.h"
#include "platform/mci/session.h"

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <sndfile.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {
// A real job that reports its steps and can be held before a given step.
class WatchedJob final : public mci::DecodeJob {
public:
    // State shared by the test and every job one opener wraps. Each field is read and written
    // under mutex, by the job's step and by the three methods below, and changed wakes a step held
    // at holdAt.
    struct Watch {
        std::mutex mutex;
        std::condition_variable changed;
        int steps = 0;  // steps begun
        // Compared with the running count in steps, so it numbers steps across all jobs of the
        // opener, not per job. With holdAt = 2, the second step begun by any job waits.
        int holdAt = 0; // a step of this number waits until released (0: none)
        bool released = false;
        // Checked after any hold and before the real step runs, so the wrapped decoder never takes
        // a step while this is set.
        bool throws = false;    // every step throws bad_alloc
        // Overwritten by every step, so after one held step it names the worker that ran it. The
        // test compares it with its own thread id.
        std::thread::id thread; // where the last step ran
        // Raised by the constructor and lowered by the destructor, so zero means every wrapped job
        // has been destroyed.
        int jobsAlive = 0;

        // Sets released under the lock before notifying, so the predicate of a waiting step sees
        // it and a step that has not yet begun waiting will not block. Since steps only grows,
        // holdAt can match only once, and released never needs resetting.
        void release() {
            const std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
        int stepsBegun() {
            const std::lock_guard lock(mutex);
            return steps;
        }
        int jobs() {
            const std::lock_guard lock(mutex);
            return jobsAlive;
        }
    };

    // Counts itself alive under the same lock that jobs() reads, so the test never sees a
    // half-made count.
    WatchedJob(std::unique_ptr<mci::DecodeJob> real, std::shared_ptr<Watch> watch)
        : real_(std::move(real))
        , watch_(std::move(watch)) {
        const std::lock_guard lock(watch_->mutex);
        ++watch_->jobsAlive;
    }
    // Lowers the count in the destructor, so jobs() reaching zero shows the session has let go of
    // every job, including one dropped while held.
    ~WatchedJob() override {
        const std::lock_guard lock(watch_->mutex);
        --watch_->jobsAlive;
    }

    mci::SoundPtr sound() const override { return real_->sound(); }
    // Records the thread and counts the step, holds it or throws as the watch says, and only then
    // runs the real step outside the lock. Because of that, stepsBegun and release never wait on a
    // decode in progress.
    Progress step() override {
        {
            std::unique_lock lock(watch_->mutex);
            watch_->thread = std::this_thread::get_id();
            // The step is counted before it waits, so stepsBegun already reports a held step. With
            // holdAt = 1, the first step makes steps 1 and waits up to 20 s, then goes on even if
            // never released.
            if (++watch_->steps == watch_->holdAt)
                watch_->changed.wait_for(lock, std::chrono::seconds(20),
                                         [&] { return watch_->released; });
            // The exception leaves through unique_lock's destructor, which unlocks the mutex, so
            // later steps and the test's reads are not blocked.
            if (watch_->throws)
                throw std::bad_alloc();
        }
        return real_->step();
    }
    void abandon() noexcept override { real_->abandon(); }
    mci::Status status() const noexcept override { return real_->status(); }
    const std::string& name() const noexcept override { return real_->name(); }

private:
    std::unique_ptr<mci::DecodeJob> real_;
    std::shared_ptr<Watch> watch_;
};

// Opens files for real, counting the opens and watching the jobs.
struct WatchingOpener {
    // Both counters sit behind shared_ptr, so every copy of the opener adds to the same objects
    // the test reads through opener_.
    std::shared_ptr<std::atomic<int>> opens = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<WatchedJob::Watch> watch = std::make_shared<WatchedJob::Watch>();
    // Counts every call, failed opens included. It wraps only a non-null job, so a failed open's
    // status reaches the session unchanged.
    mci::Opened operator()(const fs::path& file) const {
        ++*opens;
        mci::Opened opened = mci::openSoundFile(file);
        if (opened.job)
            opened.job = std::make_unique<WatchedJob>(std::move(opened.job), watch);
        return opened;
    }
};

// Largest absolute sample, 0 for an empty vector. The tests use 0.1 as the line between sound and
// silence.
float loudest(const std::vector<float>& samples) {
    float peak = 0;
    for (const float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}
} // namespace

class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void status_data();
    void status();
    void playReachesOutput();
    void cachedSoundIsNotDecodedAgain();
    void changedFileIsDecodedAgain_data();
    void changedFileIsDecodedAgain();
    void failedFileIsOpenedOnceUntilItChanges();
    void playNeverDecodesOnTheCallersThread();
    void longRecordingStreams();
    void cacheStaysWithinItsBudget();
    void rememberedFailuresAreBounded();
    void decoderExceptionBecomesAStatus();
    void openerExceptionBecomesAStatus();
    void preparedFolderNeedsNoDecoding();
    void quittingCancelsFolderDecoding();
    void failureIsReportedOncePerKind();
    void reportMemoryIsBounded();
    void traceLine_data();
    void traceLine();

private:
    QString soundPath(const QString& name) const {
        return QDir(root_->path()).filePath("drive_c/brivo-fx/" + name);
    }
    // Keeps a non-owning pointer to the FakeOutput in output_, valid only while the returned
    // session lives. openStatus is handed to the fake, and cacheBytes becomes the cache budget.
    std::unique_ptr<mci::Session>
    makeSession(std::int16_t openStatus = mci::Ok,
                std::size_t cacheBytes = mci::SoundCache::defaultBudgetBytes) {
        auto output = std::make_unique<FakeOutput>(openStatus);
        output_ = output.get();
        return std::make_unique<mci::Session>(
            std::move(output), [this] { return driveC_; }, opener_, cacheBytes);
    }
    // Whether the file's sound is decoded to its end.
    bool decoded(mci::Session& session, const QString& name) {
        const fs::path file = QFile::encodeName(soundPath(name)).toStdString();
        // The lookup uses the file's current stamp, so it speaks for the file as it stands now,
        // not for an earlier version of it.
        const auto known = session.cache().find(file, mci::SoundCache::stampOf(file));
        return known && known->sound && known->sound->finished();
    }

    std::unique_ptr<QTemporaryDir> root_;
    fs::path driveC_;
    WatchingOpener opener_;
    FakeOutput* output_ = nullptr;
};

// Every case starts from its own folder and counters.
void SessionTest::init() {
    // Each case gets a fresh temporary root, so files rewritten or removed by one case do not
    // reach the next.
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    const QDir dir(root_->path());
    QVERIFY(dir.mkpath(QStringLiteral("drive_c/brivo-fx")));
    driveC_ = fs::path(QFile::encodeName(dir.filePath(QStringLiteral("drive_c"))).toStdString());
    QVERIFY(fixtures::writeTone(soundPath("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2,
                                0.1));
    // Upper-case name at 22050 Hz mono. The case-insensitive plays and the prepared folder rely on
    // it.
    QVERIFY(fixtures::writeTone(soundPath("LOUD.WAV"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                                0.1));
    QVERIFY(fixtures::writeBytes(soundPath("broken.wav"), QByteArray("not a recording")));
    QVERIFY(fixtures::writeBytes(soundPath("notes.txt"), QByteArray("not a recording either")));
    // A new opener gives fresh open and step counters and a clean watch for every case.
    opener_ = WatchingOpener();
    // Trace stays off unless traceLine turns it on, so other cases' stderr holds only failure
    // reports.
    qunsetenv("ORVANE_MCI_TRACE");
}

void SessionTest::status_data() {
    QTest::addColumn<QByteArray>("command");
    // Status that the fake output's open returns, so a row can simulate a missing sound server.
    QTest::addColumn<int>("openStatus");
    QTest::addColumn<int>("status");

    QTest::newRow("plays") << QByteArray("Play c:\\brivo-fx\\tone.wav") << int(mci::Ok)
                           << int(mci::Ok);
    QTest::newRow("plays, other case")
        << QByteArray("play C:\\Brivo-FX\\loud.wav") << int(mci::Ok) << int(mci::Ok);
    QTest::newRow("unknown verb") << QByteArray("Open c:\\brivo-fx\\tone.wav") << int(mci::Ok)
                                  << int(mci::UnrecognisedCommand);
    QTest::newRow("empty") << QByteArray("") << int(mci::Ok) << int(mci::UnrecognisedCommand);
    QTest::newRow("missing file") << QByteArray("Play c:\\brivo-fx\\gone.wav") << int(mci::Ok)
                                  << int(mci::FileNotFound);
    QTest::newRow("not a recording")
        << QByteArray("Play c:\\brivo-fx\\broken.wav") << int(mci::Ok) << int(mci::UnsupportedFile);
    QTest::newRow("a folder") << QByteArray("Play c:\\brivo-fx") << int(mci::Ok)
                              << int(mci::UnsupportedFile);
    QTest::newRow("other drive") << QByteArray("Play d:\\brivo-fx\\tone.wav") << int(mci::Ok)
                                 << int(mci::InvalidPath);
    QTest::newRow("no sound server") << QByteArray("Play c:\\brivo-fx\\tone.wav")
                                     << int(mci::NoAudioDevice) << int(mci::NoAudioDevice);
    // The file's status is checked before the device's: a missing file reports FileNotFound even
    // with no server.
    QTest::newRow("missing file wins over no server")
        << QByteArray("Play c:\\brivo-fx\\gone.wav") << int(mci::NoAudioDevice)
        << int(mci::FileNotFound);
}

void SessionTest::status() {
    QFETCH(QByteArray, command);
    QFETCH(int, openStatus);
    QFETCH(int, status);
    auto session = makeSession(std::int16_t(openStatus));
    std::int16_t result = -1;
    // Failure reports go to stderr, which is captured here to keep them out of the test log.
    fixtures::captureStderr([&] { result = session->execute(command.constData()); });
    QCOMPARE(int(result), status);
    // Only a play that succeeds wakes the output, exactly once.
    QCOMPARE(output_->wakes, status == mci::Ok ? 1 : 0);
    if (status == mci::Ok)
        QTRY_VERIFY(loudest(output_->pull(480)) > 0.1f); // it sounds once decoded
    else
        QCOMPARE(loudest(output_->pull(2400)), 0.0f);
}

void SessionTest::playReachesOutput() {
    auto session = makeSession();
    // Decoded ahead, so the frames below come out in one pull.
    QCOMPARE(session->execute("Play c:\\brivo-fx\\tone.wav"), std::int16_t(mci::Ok));
    // Waiting until the decode is finished makes the second play come out whole in one pull.
    QTRY_VERIFY(decoded(*session, "tone.wav"));
    // Drains the first play. 0.1 s of tone at 48000 Hz is 4800 frames.
    output_->pull(4800);
    QCOMPARE(session->execute("Play c:\\brivo-fx\\tone.wav"), std::int16_t(mci::Ok));
    const std::vector<float> out = output_->pull(4800);
    // The output is stereo interleaved: frame 1234 is out[2468] on the left and out[2469] on the
    // right, each held to the reference tone within 0.001.
    for (std::size_t frame : {100u, 1234u, 4000u}) {
        const double t = double(frame) / mci::outputRate;
        QVERIFY(std::abs(out[2 * frame] - fixtures::toneLeft(t)) < 0.001);
        QVERIFY(std::abs(out[2 * frame + 1] - fixtures::toneRight(t)) < 0.001);
    }
    // A null command is refused as unrecognised rather than read.
    QCOMPARE(session->execute(nullptr), std::int16_t(mci::UnrecognisedCommand));
}

void SessionTest::cachedSoundIsNotDecodedAgain() {
    auto session = makeSession();
    // A differently cased name and a repeat still leave one open: the cache finds the file
    // regardless of the case used.
    for (const char* command : {"Play c:\\brivo-fx\\tone.wav", "Play c:\\brivo-fx\\TONE.wav",
                                "Play c:\\brivo-fx\\tone.wav"})
        QCOMPARE(session->execute(command), std::int16_t(mci::Ok));
    QCOMPARE(opener_.opens->load(), 1);
}

void SessionTest::changedFileIsDecodedAgain_data() {
    QTest::addColumn<bool>("sameSize");
    QTest::newRow("new size") << false;
    QTest::newRow("same size, new time") << true;
}

void SessionTest::changedFileIsDecodedAgain() {
    QFETCH(bool, sameSize);
    const QString file = soundPath("changing.wav");
    QVERIFY(fixtures::writeSamples(file, std::vector<float>(200, 0.25f)));
    auto session = makeSession();
    QCOMPARE(session->execute("Play c:\\brivo-fx\\changing.wav"), std::int16_t(mci::Ok));
    QTRY_VERIFY(decoded(*session, "changing.wav"));
    // The first sample is the old content's 0.25. The pull of 200 then drains what is left before
    // the rewrite.
    QCOMPARE(output_->pull(1)[0], 0.25f);
    output_->pull(200);

    QVERIFY(fixtures::writeSamples(file, std::vector<float>(sameSize ? 200 : 400, 0.5f)));
    if (sameSize) {
        // Coarse file-system clocks could give the rewrite the old time: move it on.
        const timespec times[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() + 60, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }
    QCOMPARE(session->execute("Play c:\\brivo-fx\\changing.wav"), std::int16_t(mci::Ok));
    QTRY_VERIFY(decoded(*session, "changing.wav"));
    QCOMPARE(output_->pull(1)[0], 0.5f);
    // One open per version of the file: the change in stamp alone forces the second.
    QCOMPARE(opener_.opens->load(), 2);
}

void SessionTest::failedFileIsOpenedOnceUntilItChanges() {
    auto session = makeSession();
    fixtures::captureStderr([&] {
        // Three clicks on a broken file cost one open: the failure is remembered along with the
        // file's stamp.
        for (int click = 0; click < 3; ++click)
            QCOMPARE(session->execute("Play c:\\brivo-fx\\broken.wav"),
                     std::int16_t(mci::UnsupportedFile));
    });
    QCOMPARE(opener_.opens->load(), 1);
    // Rewriting it as a valid tone changes the stamp, so the remembered failure no longer applies
    // and the file is opened again.
    QVERIFY(fixtures::writeTone(soundPath("broken.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1,
                                0.1));
    QCOMPARE(session->execute("Play c:\\brivo-fx\\broken.wav"), std::int16_t(mci::Ok));
    QCOMPARE(opener_.opens->load(), 2);
}

// The play returns while its first block is still held back: the caller never decodes.
void SessionTest::playNeverDecodesOnTheCallersThread() {
    // Holds the very first step of any job, so decoding cannot have produced anything yet.
    opener_.watch->holdAt = 1;
    auto session = makeSession();
    QCOMPARE(session->execute("Play c:\\brivo-fx\\tone.wav"), std::int16_t(mci::Ok));
    // Reaching 1 shows the worker is inside the held step while execute has already returned Ok.
    QTRY_COMPARE(opener_.watch->stepsBegun(), 1);
    QCOMPARE(loudest(output_->pull(480)), 0.0f); // waits, silent, for its first block
    opener_.watch->release();
    QTRY_VERIFY(loudest(output_->pull(480)) > 0.1f);
    // The last step ran on the worker, never on the test's thread that called execute.
    QVERIFY(opener_.watch->thread != std::this_thread::get_id());
}

// A recording longer than what is held whole plays from a small ring, and is not kept.
void SessionTest::longRecordingStreams() {
    // Five seconds longer than a sound that is held whole, at 8000 Hz 8-bit mono, to stay small on
    // disk.
    const double seconds = mci::longestWholeSeconds + 5;
    QVERIFY(fixtures::writeTone(soundPath("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1,
                                seconds));
    auto session = makeSession();
    QCOMPARE(session->execute("Play c:\\brivo-fx\\long.wav"), std::int16_t(mci::Ok));
    QTRY_VERIFY(loudest(output_->pull(4800)) > 0.1f);
    // Well past the ring: it keeps sounding as the worker refills it.
    for (std::size_t pulled = 0; pulled < 3 * mci::Sound::streamBlocks * mci::Sound::blockFrames;)
        pulled += output_->pull(4800).size() / 2;
    // From here on at the pace of a real output, 50 ms of sound each 50 ms: pulling faster
    // than the worker can decode (a sanitizer build is ten times slower) would starve it.
    bool soundsAgain = false;
    for (int poll = 0; poll < 100 && !soundsAgain; ++poll) {
        soundsAgain = loudest(output_->pull(2400)) > 0.1f;
        if (!soundsAgain)
            QThread::msleep(50); // the output's pace, not a wait for an outcome
    }
    QVERIFY(soundsAgain);
    // A streamed recording leaves no bytes in the cache.
    QCOMPARE(session->cache().bytes(), std::size_t(0));
}

// Recordings beyond the budget push out the least recently played.
void SessionTest::cacheStaysWithinItsBudget() {
    // 48000 frames × 2 bytes = 96000 bytes. The budget of 240000 holds two and a half such sounds.
    const std::size_t oneSound = 48000 * sizeof(std::int16_t); // a second of mono
    auto session = makeSession(mci::Ok, 2 * oneSound + oneSound / 2);
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        QVERIFY(
            fixtures::writeTone(soundPath(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 1));
    // After a, b, a the cache holds a and b, with a the more recent. c brings the total to 288000
    // over 240000, so b, the least recently played, is dropped.
    for (const char* name : {"a", "b", "a", "c"}) {
        const QByteArray command = QByteArray("Play c:\\brivo-fx\\") + name + ".wav";
        QCOMPARE(session->execute(command.constData()), std::int16_t(mci::Ok));
        QTRY_VERIFY(decoded(*session, QString::fromLatin1(name) + ".wav"));
    }
    QVERIFY(session->cache().bytes() <= 2 * oneSound + oneSound / 2);
    QVERIFY(decoded(*session, "a.wav"));
    QVERIFY(!decoded(*session, "b.wav"));
    QVERIFY(decoded(*session, "c.wav"));
}

// Beyond its limit the cache forgets the failure it was told of longest ago.
void SessionTest::rememberedFailuresAreBounded() {
    // A bare cache with no session: fail and find are exercised directly.
    mci::SoundCache cache;
    const mci::SoundCache::Stamp stamp{1, 1};
    auto file = [](std::size_t i) { return fs::path("/bad" + std::to_string(i) + ".wav"); };
    // failureLimit + 1 failures, one more than the limit, so exactly the first one, file(0), must
    // go.
    for (std::size_t i = 0; i <= mci::SoundCache::failureLimit; ++i)
        cache.fail(file(i), stamp, mci::UnsupportedFile);
    QVERIFY(!cache.find(file(0), stamp));
    for (std::size_t i = 1; i <= mci::SoundCache::failureLimit; ++i)
        QCOMPARE(int(cache.find(file(i), stamp)->status), int(mci::UnsupportedFile));
}

// Running out of memory while decoding ends that sound and no more: the next play of the
// file says it cannot be read, and one line says why.
void SessionTest::decoderExceptionBecomesAStatus() {
    // Every step throws bad_alloc, from the first one on.
    opener_.watch->throws = true;
    auto session = makeSession();
    const QString report = fixtures::captureStderr([&] {
        // The play still returns Ok: the exception happens later on the worker, not in execute.
        QCOMPARE(session->execute("Play c:\\brivo-fx\\tone.wav"), std::int16_t(mci::Ok));
        const fs::path file = QFile::encodeName(soundPath("tone.wav")).toStdString();
        QTRY_VERIFY(session->cache().find(file, mci::SoundCache::stampOf(file))->status ==
                    mci::UnsupportedFile);
        // The recorded failure answers the second play without opening the file again, as the
        // count of one open below shows.
        QCOMPARE(session->execute("Play c:\\brivo-fx\\tone.wav"),
                 std::int16_t(mci::UnsupportedFile));
    });
    QVERIFY2(report.contains(QLatin1String("tone.wav stopped: std::bad_alloc")),
             qPrintable(report));
    QCOMPARE(opener_.opens->load(), 1);
}

void SessionTest::openerExceptionBecomesAStatus() {
    auto output = std::make_unique<FakeOutput>();
    // This opener throws inside execute itself. The status and a single report line must still
    // come out.
    mci::Session session(
        std::move(output), [this] { return driveC_; },
        [](const fs::path&) -> mci::Opened { throw std::bad_alloc(); });
    std::int16_t status = -1;
    const QString report =
        fixtures::captureStderr([&] { status = session.execute("Play c:\\brivo-fx\\tone.wav"); });
    QCOMPARE(int(status), int(mci::UnsupportedFile));
    QCOMPARE(report.count(u'\n'), 1);
    QVERIFY(report.contains(QLatin1String("bad_alloc")));
}

void SessionTest::preparedFolderNeedsNoDecoding() {
    auto session = makeSession();
    // Upper-case folder name, matched regardless of case like the plays.
    session->prepare("c:\\BRIVO-FX");
    // tone.wav, LOUD.WAV and broken.wav are opened; notes.txt is not.
    QTRY_VERIFY(decoded(*session, "tone.wav") && decoded(*session, "LOUD.WAV"));
    // Three opens for the three .wav files. notes.txt is skipped, and broken.wav fails but is
    // still opened.
    QCOMPARE(opener_.opens->load(), 3);
    std::int16_t broken = -1;
    fixtures::captureStderr([&] { broken = session->execute("Play c:\\brivo-fx\\broken.wav"); });
    QCOMPARE(int(broken), int(mci::UnsupportedFile));
    QCOMPARE(session->execute("Play c:\\brivo-fx\\tone.wav"), std::int16_t(mci::Ok));
    QCOMPARE(session->execute("Play c:\\brivo-fx\\loud.wav"), std::int16_t(mci::Ok));
    // No open comes from the plays: the good files come from the cache and broken.wav from its
    // remembered failure.
    QCOMPARE(opener_.opens->load(), 3);
}

// Closing the session while the folder decodes does not wait for the block in hand, and no
// block follows it.
void SessionTest::quittingCancelsFolderDecoding() {
    // Only ten.wav remains, so every counted step belongs to its one job.
    for (const char* name : {"tone.wav", "LOUD.WAV", "broken.wav"})
        QVERIFY(QFile::remove(soundPath(name)));
    QVERIFY(
        fixtures::writeTone(soundPath("ten.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 10));
    opener_.watch->holdAt = 2;
    auto session = makeSession();
    session->prepare("c:\\brivo-fx");
    QTRY_COMPARE(opener_.watch->stepsBegun(), 2);
    session.reset(); // returns while the second step is held
    opener_.watch->release();
    // After release the held step finishes and the job is destroyed. The long timeout allows for
    // the worker's low priority.
    QTRY_COMPARE_WITH_TIMEOUT(opener_.watch->jobs(), 0, 20000); // the lowest priority may wait
    // Still two: no step began after the session closed.
    QCOMPARE(opener_.watch->stepsBegun(), 2);
}

void SessionTest::failureIsReportedOncePerKind() {
    auto session = makeSession();
    const QString report = fixtures::captureStderr([&] {
        // Six commands give three lines: gone.wav once though asked twice, tone.wav none,
        // broken.wav once, Jump once.
        session->execute("Play c:\\brivo-fx\\gone.wav");
        session->execute("Play c:\\brivo-fx\\gone.wav");
        session->execute("Play c:\\brivo-fx\\tone.wav");
        session->execute("Play c:\\brivo-fx\\broken.wav");
        session->execute("Play c:\\brivo-fx\\broken.wav");
        session->execute("Jump");
    });
    const QStringList lines = report.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].contains(QLatin1String("Play c:\\brivo-fx\\gone.wav")));
    QVERIFY(lines[0].contains(QLatin1String("not found")));
    QVERIFY(lines[0].contains(QString::fromStdString(driveC_.string())));
    QVERIFY(lines[1].contains(QLatin1String("broken.wav")));
    QVERIFY(lines[1].contains(QLatin1String("not a readable sound file")));
    QVERIFY(lines[2].contains(QLatin1String("Jump")));
    // Reports do not carry the trace's prefix; with trace off no line starts with it.
    for (const QString& line : lines)
        QVERIFY(!line.startsWith(QLatin1String("mci:")));
}

// Only the latest distinct failures are remembered: the oldest is reported again.
void SessionTest::reportMemoryIsBounded() {
    auto session = makeSession();
    const QString report = fixtures::captureStderr([&] {
        // reportMemory + 1 distinct commands, one more than remembered, so Jump 0 is forgotten
        // when the last one comes in.
        for (std::size_t i = 0; i <= mci::Session::reportMemory; ++i)
            session->execute(("Jump " + std::to_string(i)).c_str());
        session->execute("Jump 0");
    });
    // Jump 0 appears twice in quotes: its first report, and again once it had been forgotten.
    QCOMPARE(report.count(QLatin1String("\"Jump 0\"")), 2);
}

void SessionTest::traceLine_data() {
    QTest::addColumn<QByteArray>("trace");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("line"); // the first line written; empty for none

    // The trace line is the command and, after the arrow, the status execute returned.
    QTest::newRow("started") << QByteArray("1") << QByteArray("Play c:\\brivo-fx\\tone.wav")
                             << "mci: Play c:\\brivo-fx\\tone.wav -> 0";
    QTest::newRow("failed") << QByteArray("1") << QByteArray("Play c:\\brivo-fx\\gone.wav")
                            << "mci: Play c:\\brivo-fx\\gone.wav -> 2";
    QTest::newRow("not a command") << QByteArray("1") << QByteArray("Stop") << "mci: Stop -> 1";
    QTest::newRow("trace off") << QByteArray("0") << QByteArray("Play c:\\brivo-fx\\tone.wav")
                               << "";
}

void SessionTest::traceLine() {
    QFETCH(QByteArray, trace);
    QFETCH(QByteArray, command);
    QFETCH(QString, line);
    qputenv("ORVANE_MCI_TRACE", trace);
    auto session = makeSession();
    // Whatever is written during execute: the trace line and any failure report.
    const QString written = fixtures::captureStderr([&] { session->execute(command.constData()); });
    const QStringList lines = written.split(u'\n', Qt::SkipEmptyParts);
    if (line.isEmpty()) {
        QVERIFY(written.isEmpty());
        return;
    }
    QCOMPARE(lines.value(0), line);
    // The trace line comes first, before any report for the same command.
    QVERIFY(written.startsWith(line + u'\n'));
    // Exactly one trace line per command.
    QCOMPARE(int(lines.filter(QRegularExpression("^mci:")).size()), 1);
}

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_mci_session.moc"
