// The WAV reader: checks a file's RIFF/WAVE header, copies its format block,
// finds its "data" chunk and copies the samples out of the mmio I/O buffer.
// State: only what each cWaveReader holds (its file, format block, chunks).
#include "wave_reader.h"

#include <stdlib.h>  // calloc, free
#include <string.h>  // memcpy

enum {
    PCM_FORMAT_BYTES = 16,  // the part of "fmt " every format shares
    FORMAT_BLOCK_BYTES = sizeof(WAVEFORMATEX),  // 18: those 16 and cbSize
};

static const FOURCC RiffId = mmioFOURCC('R', 'I', 'F', 'F');
static const FOURCC WaveId = mmioFOURCC('W', 'A', 'V', 'E');
static const FOURCC FormatId = mmioFOURCC('f', 'm', 't', ' ');
static const FOURCC DataId = mmioFOURCC('d', 'a', 't', 'a');

static HRESULT LastErrorOr(HRESULT fallback) {
    DWORD code = GetLastError();
    return code != 0 ? static_cast<HRESULT>(code) : fallback;
}

// Leaves the file at the first sample byte with the "data" descriptor filled.
static HRESULT FindData(cWaveReader* reader) {
    if (mmioSeek(reader->file, reader->riffChunk.dwDataOffset + sizeof(FOURCC), SEEK_SET) == -1) return E_FAIL;
    reader->dataChunk.ckid = DataId;
    return mmioDescend(reader->file, &reader->dataChunk, &reader->riffChunk, MMIO_FINDCHUNK);
}

HRESULT OpenWave(cWaveReader* reader, const wchar_t* fileName) {
    free(reader->format);
    reader->format = nullptr;

    // mmioOpen may write the qualified name back into the name it is given,
    // so it gets a copy of its own.
    wchar_t name[MAX_PATH] = {};
    lstrcpynW(name, fileName, MAX_PATH);

    SetLastError(0);
    if (mmioOpenW(name, nullptr, MMIO_EXIST) == nullptr) return LastErrorOr(MMIOERR_FILENOTFOUND);

    MMIOINFO info = {};
    HMMIO file = mmioOpenW(name, &info, MMIO_ALLOCBUF | MMIO_READ);
    if (file == nullptr) return info.wErrorRet != 0 ? info.wErrorRet : MMIOERR_CANNOTOPEN;

    HRESULT result = ReadWaveFormat(file, &reader->riffChunk, &reader->format);
    if (result != 0) {
        mmioClose(file, 0);
        return result;
    }
    reader->file = file;
    return FindData(reader);
}

// The extension bytes a non-PCM format block takes: its cbSize, when the
// chunk holds one, cut to what the chunk holds after it. A 16-byte chunk (as
// Audacity writes float files) has no cbSize; the bytes after it belong to
// the next chunk. A cbSize larger than the chunk is cut rather than refused:
// the fields the file does carry are its own, and DirectSound judges whether
// they suffice (a float format needs no extension, an extensible one missing
// its extension is refused there), so a file that can play still plays.
static WORD ExtensionBytesHeld(WORD cbSize, DWORD chunkBytes) {
    DWORD held = chunkBytes > FORMAT_BLOCK_BYTES ? chunkBytes - FORMAT_BLOCK_BYTES : 0;
    return cbSize < held ? cbSize : static_cast<WORD>(held);
}

// The format block: 18 bytes for PCM (cbSize 0, whatever the chunk holds
// beyond 16), else 18 + the extension bytes the chunk holds, with cbSize
// saying how many.
static HRESULT ReadFormatBlock(HMMIO file, DWORD chunkBytes, WAVEFORMATEX** format) {
    WAVEFORMATEX head = {};
    if (mmioRead(file, reinterpret_cast<HPSTR>(&head), PCM_FORMAT_BYTES) < PCM_FORMAT_BYTES) return E_FAIL;
    bool hasCbSize = head.wFormatTag != WAVE_FORMAT_PCM && chunkBytes >= FORMAT_BLOCK_BYTES;
    if (hasCbSize &&
        mmioRead(file, reinterpret_cast<HPSTR>(&head.cbSize), sizeof(head.cbSize)) < LONG(sizeof(head.cbSize))) {
        return E_FAIL;
    }
    WORD extraBytes = hasCbSize ? ExtensionBytesHeld(head.cbSize, chunkBytes) : 0;
    auto block = static_cast<WAVEFORMATEX*>(calloc(1, FORMAT_BLOCK_BYTES + extraBytes));
    if (block == nullptr) return E_FAIL;
    memcpy(block, &head, PCM_FORMAT_BYTES);
    block->cbSize = extraBytes;
    if (extraBytes != 0 && mmioRead(file, reinterpret_cast<HPSTR>(block) + FORMAT_BLOCK_BYTES, extraBytes) < extraBytes) {
        free(block);
        return E_FAIL;
    }
    *format = block;
    return 0;
}

HRESULT ReadWaveFormat(HMMIO file, MMCKINFO* riffChunk, WAVEFORMATEX** format) {
    *format = nullptr;
    SetLastError(0);
    HRESULT result = mmioDescend(file, riffChunk, nullptr, 0);
    if (result != 0) return result;
    if (riffChunk->ckid != RiffId || riffChunk->fccType != WaveId) return MMIOERR_INVALIDFILE;

    MMCKINFO formatChunk = {};
    formatChunk.ckid = FormatId;
    result = mmioDescend(file, &formatChunk, riffChunk, MMIO_FINDCHUNK);
    if (result != 0) return result;
    if (formatChunk.cksize < PCM_FORMAT_BYTES) return E_FAIL;

    result = ReadFormatBlock(file, formatChunk.cksize, format);
    if (result != 0) return result;
    if (mmioAscend(file, &formatChunk, 0) != 0) {
        free(*format);
        *format = nullptr;
        return LastErrorOr(E_FAIL);
    }
    return 0;
}

// Copies each run of bytes the I/O buffer holds at once; mmioAdvance refills
// the buffer whenever it is used up.
HRESULT ReadWaveData(cWaveReader* reader, UINT countBytes, BYTE* destination, UINT* bytesRead) {
    *bytesRead = 0;
    MMIOINFO info = {};
    HRESULT result = mmioGetInfo(reader->file, &info, 0);
    if (result != 0) return result;

    UINT count = countBytes < reader->dataChunk.cksize ? countBytes : reader->dataChunk.cksize;
    reader->dataChunk.cksize -= count;
    for (UINT copied = 0; copied < count;) {
        if (info.pchNext == info.pchEndRead) {
            result = mmioAdvance(reader->file, &info, MMIO_READ);
            if (result != 0) return result;
            if (info.pchNext == info.pchEndRead) return E_FAIL;  // the file ends inside "data"
        }
        UINT available = static_cast<UINT>(info.pchEndRead - info.pchNext);
        UINT run = count - copied < available ? count - copied : available;
        memcpy(destination + copied, info.pchNext, run);
        info.pchNext += run;
        copied += run;
    }
    result = mmioSetInfo(reader->file, &info, 0);
    if (result == 0) *bytesRead = count;
    return result;
}

void RewindWave(cWaveReader* reader) { FindData(reader); }

void CloseWave(cWaveReader* reader) {
    if (reader->file != nullptr) mmioClose(reader->file, 0);
    reader->file = nullptr;
    free(reader->format);
    reader->format = nullptr;
}
