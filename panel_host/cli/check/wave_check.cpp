// A sound's WAV file checked from the file alone with the module's reader
// and DirectSound's rules, and tried on this machine's device. Holds no
// state beyond a CheckDevice's device.
#include "wave_check.h"

#include <stdio.h>  // snprintf

#include "../../directsound/fake_dsound.h"       // CreateHostDirectSound
#include "../../gauge_host/panel_host.h"         // EnsureMainWindow
#include "../../render/directsound_rules.h"      // what DirectSound refuses
#include "check_report.h"                     // CodeText
#include "../module_config.h"                    // FullPathOf
#include "../text_encoding.h"                    // Widen
#include "../whole_files.h"                      // OpenFile, FileThere
#include "sound_module/audio/sound_buffer.h"  // SECONDARY_BUFFER_FLAGS
#include "sound_module/audio/wave_reader.h"   // the module's own reader

namespace panelhost {

namespace {

enum { ID_BYTES = 4 };

// Opens the path with OpenWave and is true only for code 0; otherwise *code tells why, for
// OpenFailure to put in words.
bool OpenReader(const std::string& path, cWaveReader* reader, HRESULT* code) {
    std::wstring wide = Widen(path);
    // MAX_PATH is 260 and counts the terminating null, so 259 characters still pass and 260 are
    // refused here, before the reader is asked.
    if (wide.size() >= MAX_PATH) {
        *code = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    *code = OpenWave(reader, &wide[0]);
    return *code == 0;
}

// The file's first four bytes: "RIFF" for a WAV, "RIFX" for a big-endian one.
std::string FileId(const std::string& path) {
    char id[ID_BYTES] = {};
    FILE* file = OpenFile(path, "rb");
    if (file == nullptr) return "";
    size_t got = fread(id, 1, sizeof(id), file);
    fclose(file);
    // Built with the count read, so a file of two bytes gives two characters and an empty one an
    // empty string, neither equal to "RIFX".
    return std::string(id, got);
}

// The size is 0 when the attributes cannot be read; CheckWave then finds no sample bytes present.
uint64_t FileBytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    // The high half is widened before the shift: shifting a 32-bit DWORD by 32 is undefined.
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Why the module's reader did not open the file, in a builder's words.
std::string OpenFailure(const std::string& path, HRESULT code) {
    std::string file = "the file " + path;
    if (!FileThere(path)) {
        // The module opens a relative path from the simulator's current folder.
        bool relative = path[0] == '.';
        std::string where = relative ? " (from the folder the simulator runs in; here " + FullPathOf(path) + ")" : "";
        return file + where + " does not exist; put it there or correct the path";
    }
    // This test comes before the plain MMIOERR_INVALIDFILE one because both share the code; only
    // the file's first four bytes tell them apart.
    if (code == MMIOERR_INVALIDFILE && FileId(path) == "RIFX") {
        return file + " is a big-endian WAV (RIFX), which the simulator does not read; save it as a "
                      "little-endian (RIFF) WAV file";
    }
    if (code == MMIOERR_INVALIDFILE) return file + " is not a RIFF/WAVE file; save it as a WAV file";
    if (code == MMIOERR_CHUNKNOTFOUND) return file + " lacks its \"fmt \" or \"data\" chunk; save it again";
    if (code == E_FAIL) return file + " has a \"fmt \" chunk too short for its format, or cut off; save it again";
    return file + " cannot be read (" + CodeText(code) + "); check that it is readable";
}

std::string Describe(const WAVEFORMATEX& f, DWORD claimedBytes, uint64_t presentBytes) {
    char text[256];
    // A rate of 0 bytes a second would divide by zero. 4410 bytes present at 44100 a second give
    // 0.10 s, so a cut file shows the length it really has.
    double seconds = f.nAvgBytesPerSec ? static_cast<double>(presentBytes) / f.nAvgBytesPerSec : 0;
    int length = snprintf(text, sizeof(text), "format %u, %u channel%s, %lu Hz, %u bits, %.2f s", f.wFormatTag,
                          f.nChannels, f.nChannels == 1 ? "" : "s", static_cast<unsigned long>(f.nSamplesPerSec),
                          f.wBitsPerSample, seconds);
    // snprintf returns the length it wanted, which may exceed the buffer; without the check
    // sizeof(text) - length would wrap to a huge size.
    if (presentBytes < claimedBytes && length > 0 && static_cast<size_t>(length) < sizeof(text)) {
        snprintf(text + length, sizeof(text) - length, ", cut short: %llu of the %lu bytes its \"data\" chunk claims",
                 static_cast<unsigned long long>(presentBytes), static_cast<unsigned long>(claimedBytes));
    }
    return text;
}

// The tag must be plain PCM: 16-bit stereo written as WAVE_FORMAT_EXTENSIBLE counts as refused
// too.
bool OlderDirectSoundRefuses(const WAVEFORMATEX& f) {
    return f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels > 2 || (f.wBitsPerSample != 8 && f.wBitsPerSample != 16);
}

}  // namespace

WaveCheck CheckWave(const std::string& path) {
    WaveCheck check;
    cWaveReader reader = {};
    HRESULT code = 0;
    if (!OpenReader(path, &reader, &code)) {
        check.error = OpenFailure(path, code);
        CloseWave(&reader);
        return check;
    }
    // f refers to the reader's own format, so the reader is closed only after the last use of f.
    const WAVEFORMATEX& f = *reader.format;
    DWORD claimed = reader.dataChunk.cksize;
    uint64_t fileBytes = FileBytes(path);
    uint64_t start = reader.dataChunk.dwDataOffset;
    // With the samples starting at byte 44, a file of 1044 bytes has 1000 present: a claim of 2000
    // is cut short, while a claim of 800 brings present down to 800, as bytes after the chunk are
    // not samples.
    uint64_t present = fileBytes > start ? fileBytes - start : 0;
    if (present > claimed) present = claimed;
    check.listing = Describe(f, claimed, present);
    std::string why;
    if (JudgeSecondaryFormat(reader.format, claimed, &why) != DS_OK) {  // the whole block: an extension too
        check.error = "DirectSound refuses " + path + ": " + why;
    } else if (present < claimed) {
        check.error = "the file " + path + " is cut short: its \"data\" chunk claims " + std::to_string(claimed) +
                      " bytes and " + std::to_string(present) + " are there; save it again";
    } else {
        check.playable = true;
        if (OlderDirectSoundRefuses(f)) {
            check.warning = "not 8- or 16-bit PCM mono or stereo: older DirectSound refuses it; save it as 16-bit PCM";
        }
    }
    CloseWave(&reader);
    return check;
}

bool CheckDevice::Open(std::string* why) {
    // Releases a device from an earlier Open, which the call below would otherwise leak.
    Close();
    SetDsPlayback(DsPlayback::Device);
    HRESULT code = CreateHostDirectSound(nullptr, &device_);
    if (code != DS_OK || device_ == nullptr) {
        *why = "no audio device (DirectSoundCreate " + CodeText(code) + ")";
        device_ = nullptr;
        return false;
    }
    device_->SetCooperativeLevel(EnsureMainWindow(), DSSCL_PRIORITY);
    return true;
}

// DSERR_NODRIVER without a successful Open, the reader's code when the file does not open, else
// what CreateSoundBuffer says.
HRESULT CheckDevice::TryBuffer(const std::string& path) {
    if (device_ == nullptr) return DSERR_NODRIVER;
    cWaveReader reader = {};
    HRESULT code = 0;
    if (!OpenReader(path, &reader, &code)) return code;
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = SECONDARY_BUFFER_FLAGS;
    description.dwBufferBytes = reader.dataChunk.cksize;
    // Borrowed from the reader, which therefore stays open until CreateSoundBuffer has returned.
    description.lpwfxFormat = reader.format;
    IDirectSoundBuffer* buffer = nullptr;
    code = device_->CreateSoundBuffer(&description, &buffer, nullptr);
    if (buffer != nullptr) buffer->Release();
    CloseWave(&reader);
    return code;
}

void CheckDevice::Close() {
    if (device_ != nullptr) device_->Release();
    // Cleared so that Close can run again, from Open or the destructor, without a second Release.
    device_ = nullptr;
}

}  // namespace panelhost
