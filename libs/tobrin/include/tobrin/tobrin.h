#pragma once
// tobrin: the hand game's board drawing (over kv2D) and its link to one peer (over kvSock). One game
// per process: all state is the library's own, there is no handle. The drawing calls belong to the
// game window's thread; the link reports to the notify window with WM_GAMENOTIFY sent (not posted)
// from kvSock's threads. Texts are GB2312 bytes.
#include "ddraw/ddraw.h"
#include "tobrin/BoardCard.h"
#include "tobrin/GameNotify.h"
#include "win/gdi.h"
#include "win/types.h"

#define TOBRIN_API extern "C" __attribute__((visibility("default")))

// WParam: a GN_ code; LParam as listed. Addresses point into the received message and are valid only
// while the handler runs: copy what you keep.
constexpr UINT WM_GAMENOTIFY = WM_USER + 2;

// Drawing.
TOBRIN_API int CreateDirectDrawObject(HWND drawWindow, HWND notifyWindow, int width, int height);
TOBRIN_API HRESULT ReleaseDirectDrawObject();
TOBRIN_API HRESULT Flip();
TOBRIN_API int LoadResource1(HDC cards, HDC ready, HDC background);
TOBRIN_API int LoadResource2(HDC results);
TOBRIN_API HRESULT CreateWord(int kind, const char* text, HFONT meaningFont, HFONT wordFont, COLORREF colour,
                              IDirectDrawSurface7** out);
TOBRIN_API void DrawTo(BoardCard* board[kBoardSlots], BoardCard* hand[kHandSlots], int offsetY, int column);
TOBRIN_API HRESULT GrayBox(IDirectDrawSurface7* a, IDirectDrawSurface7* b);
TOBRIN_API HRESULT DeleteSurf(IDirectDrawSurface7** inOut);
TOBRIN_API void DrawWin(int lost);
TOBRIN_API HRESULT DrawWord(const char* text, HFONT font, COLORREF colour);

// Link.
TOBRIN_API int ConnectGame(const char* host);
TOBRIN_API int SetAccept(int flag);
TOBRIN_API void SetReady(int ready);
TOBRIN_API int SendLost();
TOBRIN_API int SendRemote(BoardCard* board[kBoardSlots], int score);
TOBRIN_API int SendTalk(const char* text);
TOBRIN_API int SendGameData(const char* grades, int intervalMs, int repeat);
TOBRIN_API int Disconnect();
