// Definitions of the link objects declared in Global. They live in one file so that the
// queue is built before, and destroyed after, the game socket whose receive thread fills
// it (the socket's destructor joins that thread).

#include "core/Global.h"
#include "net/GameRecv.h"
#include "net/SocketGameClient.h"
#include "net/SocketLobbyClient.h"

RecvQueue GameRecv::g_recvData;
SocketLobbyClient Global::g_lobbyScoketManager;
SocketGameClient Global::g_gameScoketManager;
