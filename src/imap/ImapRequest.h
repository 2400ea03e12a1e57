#pragma once

#include "ImapCommand.h"
#include "ImapResponse.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

// One command waiting to be sent or answered, with what to do at its turns.
struct ImapRequest
{
    ImapRequest(QByteArray tag, QByteArrayView commandName)
        : command(std::move(tag), commandName), name(commandName.toByteArray())
    {}

    ImapCommand command;
    // How the user reads it in a failure: "EXAMINE", "UID FETCH".
    QByteArray name;
    // Nothing else is sent while this command waits for its answer
    // (STARTTLS, AUTHENTICATE, and commands whose events must not run ahead).
    bool exclusive = false;
    // LOGOUT: a BYE and the server closing are its expected answer.
    bool logout = false;
    std::function<void()> onSend;
    // A "+" to a command with no literal left to send: the line to answer
    // with (without line end), or nothing, which ends the session. An empty
    // line writes nothing: the command answers later (ImapConnection::answer).
    std::function<std::optional<QByteArray>(const ImapResponse &)> onContinuation;
    // The tagged completion: OK, NO or BAD.
    std::function<void(const ImapResponse &)> onDone;
};
