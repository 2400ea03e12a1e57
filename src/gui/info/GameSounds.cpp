#include "GameSounds.h"

#include <QSoundEffect>
#include <QUrl>

GameSounds::GameSounds(QObject *parent) : QObject(parent) {}

GameSounds::~GameSounds() = default;

QString GameSounds::resource(const QString &name)
{
    return QStringLiteral(":/sounds/") + name + QStringLiteral(".wav");
}

void GameSounds::play(const QString &name)
{
    // Made on first use: a program whose game is never played never opens
    // the audio device.
    QSoundEffect *&effect = m_effects[name];
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(QUrl(QStringLiteral("qrc") + resource(name)));
    }
    effect->stop();
    effect->play();
}
