// The loopback game-server stand-in shared with the link tests.
#include "net/LoopbackServer.cpp"
