#pragma once
// The lobby receives nothing over a socket; kept as an empty class.
class LobbyRecv {};
