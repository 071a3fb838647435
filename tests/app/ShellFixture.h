// A scripted world for the shell: virtual windows, a clock that reads from a
// list, captured message boxes and a fake Direct3D that hands out recording
// devices.
#pragma once

#include "app/CVarnel.h"
#include "platform/portable/test_access.h"
#include "platform/testing/RecordingDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

struct Box {
    HWND owner;
    std::string text;
    std::string caption;  // "(null)" for a null caption
    UINT type;
};

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::seams::ResetWindowSystem();
        platform::seams::SetVirtualWindows(true);
        platform::seams::SetMessageBox([this](HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
            boxes.push_back({owner, text ? text : "(null)", caption ? caption : "(null)", type});
            if (onBox) onBox();
            return IDOK;
        });
        platform::seams::SetClock([this] { return ReadClock(); });
        fake = std::make_unique<platform::testing::FakeDirect3D>();
        platform::seams::SetDirect3DCreate9([this](UINT version) -> IDirect3D9* {
            sdkVersions.push_back(version);
            return direct3dFails ? nullptr : fake.get();
        });
    }

    void TearDown() override
    {
        platform::seams::SetDirect3DCreate9({});
        platform::seams::ResetWindowSystem();
        g_shell = nullptr;
    }

    // Each read gives the next scripted value; past the end the clock keeps
    // ticking one millisecond per read so a loop can never stall. While
    // paused it repeats its last value: posting a message stamps it with the
    // time, and those reads are not the loop's.
    DWORD ReadClock()
    {
        if (clockPaused) return lastReading;
        ++clockReads;
        if (clockIndex < clockReadings.size()) {
            lastReading = clockReadings[clockIndex++];
        } else {
            DWORD last = clockReadings.empty() ? 0 : clockReadings.back();
            lastReading = last + static_cast<DWORD>(++clockIndex - clockReadings.size());
            // A loop that never renders must end the test, not hang it.
            if (clockIndex - clockReadings.size() > 100000) OffTheClock([] { PostQuitMessage(99); });
        }
        return lastReading;
    }

    // Runs action without letting it consume scripted clock readings.
    template <class Action>
    void OffTheClock(Action action)
    {
        const bool wasPaused = clockPaused;
        clockPaused = true;
        action();
        clockPaused = wasPaused;
    }

    platform::testing::RecordingDevice* Device() const
    {
        return fake->devices.empty() ? nullptr : fake->devices.front().get();
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> out;
        for (const Box& box : boxes) out.push_back(box.text + " | " + box.caption);
        return out;
    }

    std::vector<DWORD> clockReadings;
    size_t clockIndex = 0;
    int clockReads = 0;
    bool clockPaused = false;
    DWORD lastReading = 0;
    std::vector<Box> boxes;
    std::function<void()> onBox;
    std::unique_ptr<platform::testing::FakeDirect3D> fake;
    bool direct3dFails = false;
    std::vector<UINT> sdkVersions;
};

}  // namespace apptest
