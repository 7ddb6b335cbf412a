#pragma once
// The lobby sends nothing over a socket; kept as an empty class.
class LobbySend {};
