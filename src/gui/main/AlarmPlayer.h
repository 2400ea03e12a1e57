#pragma once

#include <QObject>
#include <QString>

class QSoundEffect;

// Plays the alarm sound file: once, or looping until stopped. The main
// window's alarm and the general settings dialog's Test button share it.
class AlarmPlayer : public QObject
{
    Q_OBJECT
public:
    explicit AlarmPlayer(QObject *parent = nullptr);
    ~AlarmPlayer() override;

    // Starts the file (any sound playing stops first). False when the file
    // does not exist: nothing plays, and the caller decides on a beep.
    bool play(const QString &file, bool repeat);
    void stop();
    bool isPlaying() const;
    QString file() const { return m_file; }

private:
    QSoundEffect *m_effect = nullptr;
    QString m_file;
};
