#pragma once
// The development road straight into a machine room (`--play ROOM`): signs in (the given
// account, or a fresh player), loads what the lobby would and opens the scene "Game", then
// runs the frame loop. With --frames N the N frames are counted from the moment the play
// scene runs, at the real pace, so the server's pings keep the link up and --screenshot
// shows the machine at work.

class ClientApp;

class DevPlay {
public:
    // Starts the session instead of the normal first scene. False (after printing why) on
    // unusable options.
    static bool begin(ClientApp& app);
    // The loop of a --play run. Process exit code: 1 when the room could not be entered.
    static int run(ClientApp& app);
};
