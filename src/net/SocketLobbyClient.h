#pragma once
// The lobby talks to the web channel only; this object holds nothing and never connects.
class SocketLobbyClient {};
