#pragma once
// The link's notification codes (WParam of WM_GAMENOTIFY), apart from the rest of tobrin's interface
// so that code without windows or surfaces can read them.

enum GameNotify : int {
    GN_ACCEPTED = 1,         // a joining player became the peer; this side hosts
    GN_PEER_GONE = 3,        // the peer's connection ended
    GN_CONNECTED = 4,        // this side's connection attempt was accepted
    GN_CONNECT_FAILED = 5,   // the attempt was refused, timed out or cancelled
    GN_BAD_ADDRESS = 6,      // the host name could not be resolved
    GN_PEER_READY = 7,       // LParam: the peer's ready value
    GN_PEER_LOST = 8,        // the peer lost its round
    GN_PEER_BOARD = 9,       // LParam: 90 int32 kinds (15c + r), then the int32 score
    GN_PEER_TALK = 10,       // LParam: the NUL-terminated chat text
    GN_GAME_DATA = 11,       // LParam: the grade text, then after its NUL int32 interval and repeat count
    GN_GAME_DATA_SENT = 12,  // the peer has handled this side's game data
};
