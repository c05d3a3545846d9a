// What a plug-in does with the wave device, counted at its own imports of
// waveOut*, and a switch that makes one of those calls fail.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <vector>

namespace testhost {

enum WaveCall { WAVE_OPEN, WAVE_PREPARE, WAVE_UNPREPARE, WAVE_WRITE, WAVE_RESET, WAVE_CLOSE, WAVE_CALL_COUNT };

struct WaveTally {
    int calls[WAVE_CALL_COUNT] = {};   // every call made, failed or not
    int opened = 0;                    // opens that gave a device (not format queries)
    int closed = 0;
    int prepared = 0, unprepared = 0;  // headers
    int written = 0;                   // buffers the device took
    int overlong_writes = 0;           // buffers not inside the watched block the header heads
    std::vector<HWAVEOUT> devices;     // every device opened, in order
    std::vector<DWORD> written_lengths;
    std::vector<WAVEHDR*> written_headers;   // the header of every write, in order
    LARGE_INTEGER first_write = {};    // when the first buffer was handed over
    // The nth call (from 1) of `failing` fails; WAVE_CALL_COUNT fails none.
    WaveCall failing = WAVE_CALL_COUNT;
    int failing_call = 0;
};

// The one tally of the process; assign WaveTally() to start again.
WaveTally& wave_tally();

// Hooks module's waveOut imports into the tally for as long as it stays
// loaded; false when it imports none of them.
bool watch_wave(HMODULE module);

// Hooks module's waveOut imports into the tally for its lifetime and puts
// them back when it ends, so a failed assertion leaves nothing hooked.
class ScopedWaveWatch {
public:
    explicit ScopedWaveWatch(HMODULE module);
    ~ScopedWaveWatch();
    ScopedWaveWatch(const ScopedWaveWatch&) = delete;
    ScopedWaveWatch& operator=(const ScopedWaveWatch&) = delete;
    bool complete() const;   // every waveOut function the tally counts was imported
    bool any() const;        // the module uses the wave device at all

private:
    HMODULE module_;
    void* originals_[WAVE_CALL_COUNT] = {};
};

}  // namespace testhost
