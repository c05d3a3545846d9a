/*
 * Replaces a plug-in's imports of six waveOut functions, so that its calls are counted in one
 * process-wide tally and a chosen one can be made to fail. Each replacement first asks
 * should_fail, which counts the call; a call picked to fail returns an error without reaching the
 * device. Otherwise the real function runs and, except for a reset, its success is tallied.
 * watch_wave leaves the replacements in place, while ScopedWaveWatch keeps the original pointers
 * and restores them in its destructor.
 */
#include "wave_watch.h"

#include "import_hook.h"
#include "resource_watch.h"

namespace testhost {

namespace {

// Counts before comparing, so calls are numbered from 1. With failing at WAVE_WRITE and
// failing_call 2, the first write goes through, the second fails and the third goes through again.
bool should_fail(WaveCall call)
{
    WaveTally& t = wave_tally();
    int n = ++t.calls[call];
    return t.failing == call && t.failing_call == n;
}

MMRESULT WINAPI watched_open(LPHWAVEOUT device, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                             DWORD_PTR instance, DWORD flags)
{
    if (should_fail(WAVE_OPEN)) return WAVERR_BADFORMAT;
    MMRESULT r = waveOutOpen(device, id, format, callback, instance, flags);
    // A format query succeeds without opening a device, so there is no handle to record.
    if (r == MMSYSERR_NOERROR && !(flags & WAVE_FORMAT_QUERY)) {
        ++wave_tally().opened;
        wave_tally().devices.push_back(*device);
    }
    return r;
}

MMRESULT WINAPI watched_prepare(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    if (should_fail(WAVE_PREPARE)) return MMSYSERR_NOMEM;
    MMRESULT r = waveOutPrepareHeader(device, header, size);
    if (r == MMSYSERR_NOERROR) ++wave_tally().prepared;
    return r;
}

MMRESULT WINAPI watched_unprepare(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    if (should_fail(WAVE_UNPREPARE)) return MMSYSERR_INVALPARAM;
    MMRESULT r = waveOutUnprepareHeader(device, header, size);
    if (r == MMSYSERR_NOERROR) ++wave_tally().unprepared;
    return r;
}

MMRESULT WINAPI watched_write(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    if (should_fail(WAVE_WRITE)) return MMSYSERR_NOMEM;
    WaveTally& t = wave_tally();
    // Taken before the device gets the buffer. Until a write succeeds, each further attempt
    // overwrites it.
    if (t.written == 0) QueryPerformanceCounter(&t.first_write);
    // The sound must lie inside the block the header heads.
    long long block = watched_block_size(header);
    // A 1032-byte block with a 32-byte header leaves 1000 bytes, so a length of 1001 is overlong.
    // A header that does not start a watched block has no room at all.
    long long room = block < 0 ? 0 : block - (long long)sizeof(WAVEHDR);
    if ((BYTE*)header->lpData != (BYTE*)header + sizeof(WAVEHDR) || (long long)header->dwBufferLength > room)
        ++t.overlong_writes;
    // Noted before the device answers, so these lists also hold writes it then refuses and can be
    // longer than written.
    t.written_lengths.push_back(header->dwBufferLength);
    t.written_headers.push_back(header);
    MMRESULT r = waveOutWrite(device, header, size);
    if (r == MMSYSERR_NOERROR) ++t.written;
    return r;
}

MMRESULT WINAPI watched_reset(HWAVEOUT device)
{
    if (should_fail(WAVE_RESET)) return MMSYSERR_INVALHANDLE;
    return waveOutReset(device);
}

MMRESULT WINAPI watched_close(HWAVEOUT device)
{
    if (should_fail(WAVE_CLOSE)) return WAVERR_STILLPLAYING;
    MMRESULT r = waveOutClose(device);
    if (r == MMSYSERR_NOERROR) ++wave_tally().closed;
    return r;
}

struct Hook {
    const char* function;
    void* replacement;
};

// In WaveCall order.
const Hook HOOKS[WAVE_CALL_COUNT] = {
    {"waveOutOpen", (void*)watched_open},
    {"waveOutPrepareHeader", (void*)watched_prepare},
    {"waveOutUnprepareHeader", (void*)watched_unprepare},
    {"waveOutWrite", (void*)watched_write},
    {"waveOutReset", (void*)watched_reset},
    {"waveOutClose", (void*)watched_close},
};

}  // namespace

WaveTally& wave_tally()
{
    static WaveTally tally;
    return tally;
}

bool watch_wave(HMODULE module)
{
    bool any = false;
    // The |= calls hook_import for every function, even after one has been found.
    for (const Hook& h : HOOKS) any |= hook_import(module, "winmm.dll", h.function, h.replacement) != nullptr;
    return any;
}

ScopedWaveWatch::ScopedWaveWatch(HMODULE module) : module_(module)
{
    // With a null module originals_ stays all null: complete and any answer false, and the
    // destructor restores nothing.
    if (!module_) return;
    for (int n = 0; n < WAVE_CALL_COUNT; ++n)
        originals_[n] = hook_import(module_, "winmm.dll", HOOKS[n].function, HOOKS[n].replacement);
}

ScopedWaveWatch::~ScopedWaveWatch()
{
    // Only imports that were really replaced are put back; n pairs each original with its entry in
    // HOOKS.
    for (int n = 0; n < WAVE_CALL_COUNT; ++n)
        if (originals_[n]) unhook_import(module_, "winmm.dll", HOOKS[n].function, originals_[n]);
}

bool ScopedWaveWatch::complete() const
{
    for (void* original : originals_)
        if (!original) return false;
    return true;
}

bool ScopedWaveWatch::any() const
{
    for (void* original : originals_)
        if (original) return true;
    return false;
}

}  // namespace testhost
