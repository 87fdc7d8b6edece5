#pragma once
// The calling thread's last error code.
#include "win/types.h"

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_TIMEOUT = 1460;

QV_WIN_API DWORD GetLastError();
QV_WIN_API void SetLastError(DWORD code);
