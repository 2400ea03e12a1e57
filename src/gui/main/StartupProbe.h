#pragma once

#include <QObject>

#include <memory>

class VexiloProgram;

// A measuring aid for the start-up and memory benchmarks (bench/startup),
// present only when VEXILO_STARTUP_PROBE is set. It writes a line to
// standard output when the splash is first painted ("splash") and when the
// main window, painted, has handled a key it was sent ("input"), then ends
// the program. With the value "check" it presses C instead of ending, and
// once the check is over writes the rows listed and the memory held
// ("listed N rss KB peak KB") and ends the program.
class StartupProbe : public QObject
{
public:
    // Null unless the environment asks for it; made before the program starts.
    static std::unique_ptr<StartupProbe> fromEnvironment(VexiloProgram &program);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StartupProbe(VexiloProgram &program, bool check);
    void answered();

    VexiloProgram &m_program;
    bool m_check;
    bool m_splashSeen = false;
    bool m_keySent = false;
    bool m_done = false;
};
