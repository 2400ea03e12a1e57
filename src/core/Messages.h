#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Every box the program shows goes through this interface: the window shows
// real message boxes, the command line writes to stderr, tests record them.
class Messages
{
public:
    enum class Kind { Error, Warning, Information, Confirmation, UnexpectedError, FileChoice, TextInput };

    struct FileChoice
    {
        QString title;
        QString folder; // where the dialog opens; a save may name the file offered there
        QString filter; // Qt filter text, e.g. "Sound files (*.wav)"
        bool save = false;
        bool folderOnly = false; // a folder is chosen, not a file
    };

    // The one-line input box: a caption, a prompt and an edit field holding
    // a default text, with OK and Cancel.
    struct TextQuestion
    {
        QString caption;
        QString prompt;
        QString text;
    };

    virtual ~Messages() = default;

    virtual void error(const QString &text) = 0;
    virtual void warning(const QString &text) = 0;
    virtual void information(const QString &text) = 0;
    // Yes returns true, No returns false.
    virtual bool confirm(const QString &text) = 0;
    // The box shown when a handler fails in a way nobody planned for.
    virtual void unexpectedError(const QString &text) = 0;
    // Empty when the user cancels.
    virtual QString chooseFile(const FileChoice &choice) = 0;
    // The text as entered; nothing when the user cancels. Without a window
    // nobody can answer, so the question counts as cancelled.
    virtual std::optional<QString> askText(const TextQuestion &question)
    {
        Q_UNUSED(question);
        return std::nullopt;
    }
};

// Runs a handler so that no exception leaves it: an unexpected failure ends
// the handler with the standard error box and the program goes on.
void runGuarded(Messages &messages, const std::function<void()> &handler);

// Writes every box to stderr; questions get a fixed answer. The command line
// uses it.
class StderrMessages : public Messages
{
public:
    explicit StderrMessages(bool answerYes = false) : m_answerYes(answerYes) {}
    void error(const QString &text) override;
    void warning(const QString &text) override;
    void information(const QString &text) override;
    bool confirm(const QString &text) override;
    void unexpectedError(const QString &text) override;
    QString chooseFile(const FileChoice &choice) override;

private:
    bool m_answerYes;
};
