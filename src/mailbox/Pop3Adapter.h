#pragma once

#include "ClientPort.h"

#include "pop3/TmsRemotePOP.h"

// Puts the real POP3 client behind the workflows' port.
class Pop3Adapter : public ClientPort<TmsRemotePOP>
{
public:
    using ClientPort::ClientPort;
};
