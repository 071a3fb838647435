#pragma once

#include "platform/direct3d9.h"

// Base of every scene object. The device is borrowed: the shell owns it.
class CObject {
public:
    CObject() = default;

    virtual bool Init(IDirect3DDevice9* device);
    virtual void Release();
    virtual void Update(float elapsedSeconds);
    virtual bool Render();

protected:
    // Objects are created and kept by their owner for the whole run.
    ~CObject() = default;

public:
    IDirect3DDevice9* device = nullptr;
};
