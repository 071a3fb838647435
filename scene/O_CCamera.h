#pragma once

#include "platform/direct3d9.h"
#include "scene/CObject.h"
#include "scene/CTransform.h"

// The keyboard-steered camera: Update polls the keys and moves the
// transform, Render hands the viewport and the view matrix to the device.
class O_CCamera final : public CObject, public CTransform {
public:
    // A null viewport gives 200 x 200 at the top left, depth 0 to 1;
    // a null position gives the origin.
    O_CCamera(const D3DVIEWPORT9* viewport, const D3DXVECTOR3* position, TransformType type);

    void Update(float elapsedSeconds) override;
    bool Render() override;

    D3DVIEWPORT9 viewport;
};
