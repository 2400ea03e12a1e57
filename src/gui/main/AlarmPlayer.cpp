#include "AlarmPlayer.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

AlarmPlayer::AlarmPlayer(QObject *parent) : QObject(parent) {}

AlarmPlayer::~AlarmPlayer()
{
    stop();
}

bool AlarmPlayer::play(const QString &file, bool repeat)
{
    stop();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    // Made on first use: a program that never sounds an alarm never opens
    // the audio device.
    if (!m_effect)
        m_effect = new QSoundEffect(this);
    m_file = file;
    m_effect->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    m_effect->setLoopCount(repeat ? QSoundEffect::Infinite : 1);
    m_effect->play();
    return true;
}

void AlarmPlayer::stop()
{
    if (m_effect)
        m_effect->stop();
    m_file.clear();
}

bool AlarmPlayer::isPlaying() const
{
    return m_effect && m_effect->isPlaying();
}
