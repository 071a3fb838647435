// Basic Windows-style scalar and handle types for the portable layer.
// Sizes follow the 32-bit Windows ABI the system was written against.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef int16_t SHORT;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef float FLOAT;
typedef int32_t HRESULT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef void* HANDLE;

#define PORTABLE_DECLARE_HANDLE(name) \
    struct name##__;                  \
    typedef struct name##__* name

PORTABLE_DECLARE_HANDLE(HWND);
PORTABLE_DECLARE_HANDLE(HINSTANCE);
PORTABLE_DECLARE_HANDLE(HICON);
PORTABLE_DECLARE_HANDLE(HMENU);
PORTABLE_DECLARE_HANDLE(HDC);
typedef HICON HCURSOR;
typedef void* HGDIOBJ;
typedef struct HGDIOBJ_BRUSH__* HBRUSH;
typedef struct HGDIOBJ_FONT__* HFONT;
typedef struct HGDIOBJ_BITMAP__* HBITMAP;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
