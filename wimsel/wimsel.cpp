// Audio preview: plays the project's filtered sound from the frame after the
// current one to the end, through waveOut with two one-frame buffers that are
// refilled as the device hands them back.
#include "../host/filter.h"

#include <mmsystem.h>

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table);

static const char* const checkbox_names[] = {"再生"};
static const int32_t checkbox_defaults[] = {-1};

static FilterTable filter_table = {
    .flags = FILTER_FLAG_ALL_PLUGINS | FILTER_FLAG_AUDIO | FILTER_FLAG_NO_PROCESS | FILTER_FLAG_WINDOW_MESSAGES,
    .title = "音声プレビュー",
    .checkbox_count = 1,
    .checkbox_names = checkbox_names,
    .checkbox_defaults = checkbox_defaults,
    .on_window_message = on_window_message,
    .info_text = "音声プレビュー ver 0.1 by qiv",
};

static const int PLAY_BUTTON_ID = CHECKBOX_ID_BASE;
static const int PLAY_SHORTCUT_KEY = VK_SPACE;
static const int PLAY_SHORTCUT_MODIFIERS = SHORTCUT_MOD_2;

// The host writes a whole frame into the buffer inside read_filtered_audio,
// before we learn its length, and the source format gives no frame rate. So
// each buffer holds the longest frame a real project has: 10 seconds covers
// every frame rate from 0.1 frames per second up.
static const int LONGEST_FRAME_SECONDS = 10;
// Beyond this a buffer could not be allocated anyway; refuse the format.
static const unsigned long long LARGEST_BUFFER_BYTES = 0x10000000;

static const int HEADER_BYTES = sizeof(WAVEHDR);
static_assert(sizeof(WAVEHDR) == 32, "the header heads the buffer block");

struct PreviewPlayer {
    HWAVEOUT device;
    WAVEHDR* buffers[2];
    int32_t last_frame;
    int32_t frame_count;
    int32_t block_align;
    DWORD capacity;   // bytes of sound each buffer can hold
    BOOL queued[2];   // written and its completion notice not yet taken
    BOOL closing;     // stopped, but the device still holds a buffer
};

static PreviewPlayer* player = nullptr;

PLUGIN_EXPORT FilterTable* GetFilterTable(void) { return &filter_table; }

static void toggle_playback(FilterTable* table, EditHandle edit);
static void stop_playback(FilterTable* table);
static void take_finished_buffer(FilterTable* table, EditHandle edit, WPARAM device, LPARAM header);
static void queue_next_frame(FilterTable* table, EditHandle edit, HWAVEOUT device, WAVEHDR* header);
static PreviewPlayer* open_player(int channels, int rate, int first, int count, HWND window);
static WAVEHDR* make_buffer(HWAVEOUT device, DWORD capacity, PreviewPlayer* owner);
static BOOL close_player(PreviewPlayer** slot);

static BOOL on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              EditHandle edit, FilterTable* table)
{
    HostFunctions* host = table->host_functions;
    switch (message) {
    case MM_WOM_DONE:
        if (player) take_finished_buffer(table, edit, wparam, lparam);
        break;
    case WM_COMMAND:
    case MSG_SHORTCUT_COMMAND:
        if (LOWORD(wparam) == PLAY_BUTTON_ID && host->has_project(edit)) toggle_playback(table, edit);
        break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        HWND owner = GetWindow(window, GW_OWNER);
        if (owner) PostMessageA(owner, message, wparam, lparam);
        break;
    }
    case MSG_VIEW_CHANGED:
        if (player && host->has_project(edit)) player->last_frame = host->current_frame(edit);
        break;
    case MSG_PROJECT_CLOSED:
        stop_playback(table);
        break;
    case MSG_EDIT_CHANGED:
        if (!host->has_project(edit)) stop_playback(table);
        break;
    case MSG_WINDOW_READY:
        host->add_shortcut_command(table, table->checkbox_names[0], table->window, PLAY_BUTTON_ID,
                                   PLAY_SHORTCUT_KEY, PLAY_SHORTCUT_MODIFIERS);
        break;
    }
    return FALSE;
}

static void toggle_playback(FilterTable* table, EditHandle edit)
{
    HostFunctions* host = table->host_functions;
    int current = host->current_frame(edit);
    int count = host->frame_total(edit);
    // Zeroed first: the host's answer says nothing, only what it wrote does.
    // A format it did not fill has no channels and no rate, and
    // open_player refuses that.
    SourceInfo info = {};
    host->read_source_info(edit, &info);
    if (player) {
        stop_playback(table);
        return;
    }
    player = open_player(info.channel_count, info.sample_rate, current, count, table->window);
    if (!player) return;   // a closing one queues nothing
    queue_next_frame(table, edit, player->device, player->buffers[0]);
    queue_next_frame(table, edit, player->device, player->buffers[1]);
}

static void stop_playback(FilterTable* table)
{
    if (!player) return;
    if (close_player(&player)) SetWindowTextA(table->window, table->title);
}

// Stopping resets the device, and its notices arrive afterwards; a new
// playback may get the same device handle and buffer addresses. So a notice
// counts only for one of our buffers that we queued and the device is done
// with. A stop the device did not let finish is finished by the notice of
// a buffer it hands back.
static void take_finished_buffer(FilterTable* table, EditHandle edit, WPARAM device, LPARAM header)
{
    if ((HWAVEOUT)device != player->device) return;
    if (player->closing) {
        stop_playback(table);
        return;
    }
    for (int i = 0; i < 2; ++i) {
        WAVEHDR* buffer = player->buffers[i];
        if (!buffer || (LPARAM)buffer != header || !player->queued[i]) continue;
        if (!(buffer->dwFlags & WHDR_DONE) || (buffer->dwFlags & WHDR_INQUEUE)) return;
        player->queued[i] = FALSE;
        queue_next_frame(table, edit, player->device, buffer);
        return;
    }
}

static void queue_next_frame(FilterTable* table, EditHandle edit, HWAVEOUT device, WAVEHDR* header)
{
    if (!player || !header) return;
    PreviewPlayer* p = (PreviewPlayer*)header->dwUser;
    if (p != player || p->closing) return;
    HostFunctions* host = table->host_functions;
    int next = p->last_frame + 1;
    // The project may have shrunk since the start: never name a frame it lacks.
    if (next >= p->frame_count || next >= host->frame_total(edit)) return;
    p->last_frame = next;
    int samples = host->read_filtered_audio(edit, next, header->lpData);
    if (samples <= 0) return;
    // A count beyond the buffer is queued as the buffer only. This keeps the
    // device inside the block; it cannot undo what a host wrote past it.
    unsigned long long bytes = (unsigned long long)samples * (unsigned long long)p->block_align;
    header->dwBufferLength = bytes < p->capacity ? (DWORD)bytes : p->capacity;
    if (waveOutWrite(device, header, HEADER_BYTES) != MMSYSERR_NOERROR) return;
    int slot = header == p->buffers[0] ? 0 : 1;
    p->queued[slot] = TRUE;
    char caption[128];
    wsprintfA(caption, "[%d/%d]", p->last_frame, p->frame_count);
    SetWindowTextA(table->window, caption);
}

static PreviewPlayer* open_player(int channels, int rate, int first, int count, HWND window)
{
    // nChannels and nBlockAlign are 16-bit fields.
    if (channels <= 0 || channels > 0x7fff || rate <= 0) return nullptr;
    const unsigned long long bytes_per_second =
        (unsigned long long)rate * (unsigned long long)channels * 2;
    const unsigned long long capacity = bytes_per_second * LONGEST_FRAME_SECONDS;
    if (capacity > LARGEST_BUFFER_BYTES) return nullptr;

    PreviewPlayer* p = (PreviewPlayer*)GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(PreviewPlayer));
    if (!p) return nullptr;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = (WORD)channels;
    format.nSamplesPerSec = (DWORD)rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = (WORD)(channels * 2);
    format.nAvgBytesPerSec = (DWORD)bytes_per_second;
    format.cbSize = 0;
    if (waveOutOpen(&p->device, WAVE_MAPPER, &format, (DWORD_PTR)window, 0, CALLBACK_WINDOW) !=
        MMSYSERR_NOERROR) {
        p->device = nullptr;
        close_player(&p);
        return nullptr;
    }
    p->capacity = (DWORD)capacity;
    for (int i = 0; i < 2; ++i) {
        p->buffers[i] = make_buffer(p->device, p->capacity, p);
        if (!p->buffers[i]) {
            // What cannot be released yet stays the player, to be stopped.
            close_player(&p);
            return p;
        }
    }
    p->last_frame = first;
    p->frame_count = count;
    p->block_align = format.nBlockAlign;
    return p;
}

static WAVEHDR* make_buffer(HWAVEOUT device, DWORD capacity, PreviewPlayer* owner)
{
    char* block = (char*)VirtualAlloc(nullptr, capacity + HEADER_BYTES, MEM_COMMIT, PAGE_READWRITE);
    if (!block) return nullptr;
    WAVEHDR* header = (WAVEHDR*)block;
    header->lpData = block + HEADER_BYTES;
    header->dwBufferLength = capacity;
    header->dwBytesRecorded = 0;
    header->dwUser = (DWORD_PTR)owner;
    header->dwFlags = 0;
    header->dwLoops = 0;
    header->lpNext = nullptr;
    header->reserved = 0;
    if (waveOutPrepareHeader(device, header, HEADER_BYTES) != MMSYSERR_NOERROR) {
        VirtualFree(block, 0, MEM_RELEASE);
        return nullptr;
    }
    return header;
}

// A block is freed only once the device let go of it: a reset can fail and
// leave a buffer queued. Each reset gives every buffer still kept another
// try. Whatever cannot be released stays in the player, which takes no more
// frames and is closed by the next stop or a buffer's notice. True when all
// is released.
static BOOL close_player(PreviewPlayer** slot)
{
    if (!slot || !*slot) return TRUE;
    PreviewPlayer* p = *slot;
    if (p->device) {
        p->closing = TRUE;
        for (int i = 0; i < 2; ++i) {
            if (!p->buffers[i]) continue;
            waveOutReset(p->device);
            for (int j = 0; j <= i; ++j) {
                WAVEHDR* header = p->buffers[j];
                if (!header ||
                    waveOutUnprepareHeader(p->device, header, HEADER_BYTES) != MMSYSERR_NOERROR)
                    continue;
                VirtualFree(header, 0, MEM_RELEASE);
                p->buffers[j] = nullptr;
            }
        }
        if (p->buffers[0] || p->buffers[1] || waveOutClose(p->device) != MMSYSERR_NOERROR)
            return FALSE;
    }
    GlobalFree(p);
    *slot = nullptr;
    return TRUE;
}
