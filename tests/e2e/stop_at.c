/* Preloaded into the program by the e2e close test (never part of the
 * program): stops the process with SIGSTOP the first time it reaches the
 * moment named by E2E_STOP_AT, so that the test can send a close request
 * while the program is there, then let it go on with SIGCONT.
 *   InitD3D  the device's OpenGL context is being made (window shown)
 *   Setup    the scene's sprite is being opened */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void StopAt(const char* moment)
{
    static int stopped;
    const char* wanted = getenv("E2E_STOP_AT");
    if (!stopped && wanted != NULL && strcmp(wanted, moment) == 0) {
        stopped = 1;
        raise(SIGSTOP);
    }
}

void* SDL_GL_CreateContext(void* window)
{
    void* (*real)(void*) = (void* (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_CreateContext");
    StopAt("InitD3D");
    return real(window);
}

static FILE* OpenFile(const char* symbol, const char* path, const char* mode)
{
    FILE* (*real)(const char*, const char*) = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, symbol);
    if (path != NULL && strstr(path, "particle.bmp") != NULL) {
        StopAt("Setup");
    }
    return real(path, mode);
}

FILE* fopen(const char* path, const char* mode) { return OpenFile("fopen", path, mode); }
FILE* fopen64(const char* path, const char* mode) { return OpenFile("fopen64", path, mode); }
