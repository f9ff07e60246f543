#pragma once
#include <cstdint>
#include <functional>
#include <QByteArray>
#include <QString>

namespace sound {

// Sends one line of multimedia command text and returns its status.
using CommandSender = std::function<std::int16_t(const char*)>;

// Turns a button's file name into one play command for the sound folder.
class CuePlayer {
public:
    // Defaults to the real multimedia interface; tests hand in a recorder.
    explicit CuePlayer(CommandSender send = {});

    void play(const QString& fileName) const;

    // The fixed sound folder, as the multimedia interface names it.
    static constexpr const char* soundFolder = "c:\\brivo-fx";

    // The exact command text play() sends, before conversion to 8-bit text.
    static QString commandText(const QString& fileName);

private:
    CommandSender send_;
};

} // namespace sound
