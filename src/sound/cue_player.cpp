#include "sound/cue_player.h"

#include "platform/mci/mci.h"

namespace sound {

CuePlayer::CuePlayer(CommandSender send)
    : send_(send ? std::move(send) : CommandSender(&mciExecute)) {}

QString CuePlayer::commandText(const QString& fileName) {
    return QStringLiteral("Play %1\\%2").arg(QLatin1String(soundFolder), fileName);
}

void CuePlayer::play(const QString& fileName) const {
    const QByteArray command = commandText(fileName).toLocal8Bit();
    // The status is the interface's business; a failed play leaves the panel as it was.
    [[maybe_unused]] const std::int16_t status = send_(command.constData());
}

} // namespace sound
