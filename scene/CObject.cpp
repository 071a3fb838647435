/*
 * Gives scene objects idle defaults: Init just stores the device pointer.
 */
#include "CObject.h"

bool CObject::Init(IDirect3DDevice9* newDevice)
{
    device = newDevice;
    return true;
}

void CObject::Release() {}

void CObject::Update(float) {}

bool CObject::Render() { return true; }
