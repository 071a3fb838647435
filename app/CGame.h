#pragma once

#include "app/CVarnel.h"

#include <vector>

class CObject;
class O_CCamera;
class O_CTimer;
class CBomb;

// The demonstration: a keyboard camera, a frame-rate counter and four
// particle bombs around the origin, in a world that spins about all axes.
class CGame final : public CVarnel {
public:
    CGame() = default;
    ~CGame();
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    bool Setup() override;
    bool RenderFrame(float elapsedSeconds) override;
    // RenderFrame up to its Present: the frame stays in the back buffer,
    // where it can be read before a discarding Present.
    void DrawFrame(float elapsedSeconds);
    void Teardown() override;

    void SetupLight();
    void SpinWorld(float elapsedSeconds);

    // The world's turn in radians, kept from frame to frame (one per process).
    static float spinAngle;

    O_CCamera* camera = nullptr;
    O_CTimer* timer = nullptr;
    CBomb* bomb1 = nullptr;
    CBomb* bomb2 = nullptr;
    CBomb* bomb3 = nullptr;
    CBomb* bomb4 = nullptr;
    std::vector<CObject*> objects;
};
