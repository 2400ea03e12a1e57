#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QSoundEffect;

// The game's recorded sounds, played from the program's resources without
// waiting: "SP1" the hit, "SP2" the short sigh, "SP3" the long sigh. It lives
// as long as the program, so a sigh played as the about box closes is heard
// to its end.
class GameSounds : public QObject
{
    Q_OBJECT
public:
    explicit GameSounds(QObject *parent = nullptr);
    ~GameSounds() override;

    static QString resource(const QString &name); // ":/sounds/SP1.wav"

    void play(const QString &name);

private:
    QHash<QString, QSoundEffect *> m_effects;
};
